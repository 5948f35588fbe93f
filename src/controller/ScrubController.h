#pragma once

#include "controller/FrontApplicationSource.h"
#include "controller/InputAccess.h"
#include "engine/HostAppSet.h"
#include "tap/TapWorker.h"

#include <QObject>
#include <QSettings>
#include <QTimer>

#include <memory>

// What the controller needs from the platform.
struct ControllerPlatform {
    std::shared_ptr<EventServices> eventServices;
    std::shared_ptr<ScrollLog> scrollLog;
    std::shared_ptr<FrontApplicationSource> front;
    std::shared_ptr<InputAccess> access;
};

// Holds the user's settings, keeps them in the settings file, pushes them to the
// tap worker, and keeps the worker in step with input access and the front
// application.
//
// Threading: main thread only; it reaches the tap thread only through the
// worker's locked setters. Lifetime: one for the life of the program.
class ScrubController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool resolveOn READ resolveOn WRITE setResolveOn NOTIFY resolveOnChanged)
    Q_PROPERTY(bool afterEffectsOn READ afterEffectsOn WRITE setAfterEffectsOn NOTIFY afterEffectsOnChanged)
    Q_PROPERTY(bool trackpadOn READ trackpadOn WRITE setTrackpadOn NOTIFY trackpadOnChanged)
    Q_PROPERTY(double trackpadSpeed READ trackpadSpeed WRITE setTrackpadSpeed NOTIFY trackpadSpeedChanged)
    Q_PROPERTY(bool trackpadReverse READ trackpadReverse WRITE setTrackpadReverse NOTIFY trackpadReverseChanged)
    Q_PROPERTY(bool momentum READ momentum WRITE setMomentum NOTIFY momentumChanged)
    Q_PROPERTY(bool mouseOn READ mouseOn WRITE setMouseOn NOTIFY mouseOnChanged)
    Q_PROPERTY(double mouseSpeed READ mouseSpeed WRITE setMouseSpeed NOTIFY mouseSpeedChanged)
    Q_PROPERTY(bool mouseReverse READ mouseReverse WRITE setMouseReverse NOTIFY mouseReverseChanged)
    Q_PROPERTY(bool trusted READ trusted NOTIFY trustedChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    static constexpr std::chrono::milliseconds refreshInterval{2000};

    // The settings file of a user: $XDG_CONFIG_HOME/Brisko/Brisko.conf.
    static QString standardSettingsPath();

    // The program's one controller, made by makeShared.
    static ScrubController& shared();
    static ScrubController& makeShared(ControllerPlatform platform, const QString& settingsPath = standardSettingsPath());

    ScrubController(ControllerPlatform platform, const QString& settingsPath, QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    // Whether Brisko scrubs over this host application ("app.<raw value>").
    bool appOn(HostApp app) const { return appsOn_.contains(app); }
    bool resolveOn() const { return appOn(HostApp::resolve); }
    bool afterEffectsOn() const { return appOn(HostApp::afterEffects); }
    bool trackpadOn() const { return trackpadOn_; }
    double trackpadSpeed() const { return trackpadSpeed_; }
    bool trackpadReverse() const { return trackpadReverse_; }
    bool momentum() const { return momentum_; }
    bool mouseOn() const { return mouseOn_; }
    double mouseSpeed() const { return mouseSpeed_; }
    bool mouseReverse() const { return mouseReverse_; }
    bool trusted() const { return trusted_; }
    bool running() const { return running_; }

    void setEnabled(bool value);
    void setAppOn(HostApp app, bool value);
    void setResolveOn(bool value) { setAppOn(HostApp::resolve, value); }
    void setAfterEffectsOn(bool value) { setAppOn(HostApp::afterEffects, value); }
    void setTrackpadOn(bool value);
    void setTrackpadSpeed(double value);
    void setTrackpadReverse(bool value);
    void setMomentum(bool value);
    void setMouseOn(bool value);
    void setMouseSpeed(double value);
    void setMouseReverse(bool value);

    const std::shared_ptr<TapWorker>& worker() const { return worker_; }
    InputAccess& access() const { return *platform_.access; }

    // Pushes the settings, follows the front application, checks access now and
    // every two seconds.
    void start();
    // Starts, keeps enabled or stops the worker as input access says.
    void refresh();
    void openAccessibilitySettings();

signals:
    void enabledChanged();
    // Any host application's switch; the two below also for their own.
    void appOnChanged(HostApp app);
    void resolveOnChanged();
    void afterEffectsOnChanged();
    void trackpadOnChanged();
    void trackpadSpeedChanged();
    void trackpadReverseChanged();
    void momentumChanged();
    void mouseOnChanged();
    void mouseSpeedChanged();
    void mouseReverseChanged();
    void trustedChanged();
    void runningChanged();

private:
    template <class Value>
    void assign(Value& field, Value value, const char* key, void (ScrubController::*changed)());
    void pushConfig();

    const ControllerPlatform platform_;
    QSettings settings_;
    std::shared_ptr<TapWorker> worker_;
    QTimer timer_;

    bool enabled_ = true;
    HostAppSet appsOn_ = HostAppSet::all();
    bool trackpadOn_ = true;
    double trackpadSpeed_ = 1.0;
    bool trackpadReverse_ = false;
    bool momentum_ = false;
    bool mouseOn_ = true;
    double mouseSpeed_ = 1.0;
    bool mouseReverse_ = false;
    bool trusted_ = false;
    bool running_ = false;
};
