#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class LinuxEventServices;
class LinuxInputAccess;
class ModifierSource;
class PanelView;
class ScrubController;
class X11Connection;
class X11FocusTracker;
class X11ModifierTracker;
class FrontApplicationSource;

// The running program: the Linux platform, the controller and the update
// checker (started once the event loop runs), the tray icon and the panel. With
// no tray on the desktop the panel opens as a small window, so Brisko is never
// invisible. "Quit", SIGTERM and SIGINT end it alike: the input devices are
// drained and let go before the process ends. Lives as long as the process.
class BriskoApp : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds trayWait{3000};
    static constexpr std::chrono::milliseconds quitLimit{1000};

    BriskoApp();
    ~BriskoApp() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPlatform();
    void waitForTray();
    void createTray();
    void refreshIcon();
    void showPanel(const QRect& anchor);

    std::shared_ptr<ModifierSource> modifiers_;
    std::unique_ptr<X11Connection> x11_;
    std::shared_ptr<FrontApplicationSource> front_;
    std::unique_ptr<X11ModifierTracker> modifierTracker_;
    std::shared_ptr<LinuxInputAccess> access_;
    std::shared_ptr<LinuxEventServices> services_;
    ScrubController* controller_ = nullptr;
    PanelView* panel_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    bool trayCreated_ = false;
    bool awaitingPaint_ = false;
};
