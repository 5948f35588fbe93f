#include "controller/ScrubController.h"

#include "controller/SettingsValues.h"

#include <QStandardPaths>

#include <cassert>

namespace {

// Keys of the settings; each host application's is "app." and its raw value.
constexpr const char* enabledKey = "enabled";
constexpr const char* trackpadEnabledKey = "trackpad.enabled";
constexpr const char* trackpadSpeedKey = "trackpad.speed";
constexpr const char* trackpadReverseKey = "trackpad.reverse";
constexpr const char* momentumKey = "trackpad.momentum";
constexpr const char* mouseEnabledKey = "mouse.enabled";
constexpr const char* mouseSpeedKey = "mouse.speed";
constexpr const char* mouseReverseKey = "mouse.reverse";

ScrubController* sharedInstance = nullptr;

QString appKey(HostApp app)
{
    const std::string_view raw = rawValue(app);
    return QStringLiteral("app.") + QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

void write(QSettings& settings, const char* key, bool value)
{
    SettingsValues::writeFlag(settings, QString::fromLatin1(key), value);
}

void write(QSettings& settings, const char* key, double value)
{
    SettingsValues::writeSpeed(settings, QString::fromLatin1(key), value);
}

} // namespace

QString ScrubController::standardSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Brisko/Brisko.conf");
}

ScrubController& ScrubController::shared()
{
    assert(sharedInstance && "makeShared runs first");
    return *sharedInstance;
}

ScrubController& ScrubController::makeShared(ControllerPlatform platform, const QString& settingsPath)
{
    if (!sharedInstance)
        sharedInstance = new ScrubController(std::move(platform), settingsPath);
    return *sharedInstance;
}

ScrubController::ScrubController(ControllerPlatform platform, const QString& settingsPath, QObject* parent)
    : QObject(parent)
    , platform_(std::move(platform))
    , settings_(settingsPath, QSettings::IniFormat)
    , worker_(TapWorker::create(platform_.eventServices, platform_.scrollLog))
{
    using SettingsValues::readFlag, SettingsValues::readSpeed;
    const auto key = [](const char* name) { return QString::fromLatin1(name); };
    enabled_ = readFlag(settings_, key(enabledKey), true);
    for (HostApp app : allHostApps) {
        if (!readFlag(settings_, appKey(app), true))
            appsOn_.erase(app);
    }
    trackpadOn_ = readFlag(settings_, key(trackpadEnabledKey), true);
    trackpadSpeed_ = readSpeed(settings_, key(trackpadSpeedKey), 1.0);
    trackpadReverse_ = readFlag(settings_, key(trackpadReverseKey), false);
    momentum_ = readFlag(settings_, key(momentumKey), false);
    mouseOn_ = readFlag(settings_, key(mouseEnabledKey), true);
    mouseSpeed_ = readSpeed(settings_, key(mouseSpeedKey), 1.0);
    mouseReverse_ = readFlag(settings_, key(mouseReverseKey), false);

    timer_.setInterval(refreshInterval);
    connect(&timer_, &QTimer::timeout, this, &ScrubController::refresh);
}

template <class Value>
void ScrubController::assign(Value& field, Value value, const char* key, void (ScrubController::*changed)())
{
    const bool differs = field != value;
    field = value;
    write(settings_, key, value);
    settings_.sync();
    pushConfig();
    if (differs)
        emit(this->*changed)();
}

void ScrubController::setEnabled(bool value) { assign(enabled_, value, enabledKey, &ScrubController::enabledChanged); }
void ScrubController::setAppOn(HostApp app, bool value)
{
    const bool differs = appOn(app) != value;
    if (value)
        appsOn_.insert(app);
    else
        appsOn_.erase(app);
    SettingsValues::writeFlag(settings_, appKey(app), value);
    settings_.sync();
    pushConfig();
    if (!differs)
        return;
    emit appOnChanged(app);
    if (app == HostApp::resolve)
        emit resolveOnChanged();
    else if (app == HostApp::afterEffects)
        emit afterEffectsOnChanged();
}
void ScrubController::setTrackpadOn(bool value)
{
    assign(trackpadOn_, value, trackpadEnabledKey, &ScrubController::trackpadOnChanged);
}
void ScrubController::setTrackpadSpeed(double value)
{
    assign(trackpadSpeed_, value, trackpadSpeedKey, &ScrubController::trackpadSpeedChanged);
}
void ScrubController::setTrackpadReverse(bool value)
{
    assign(trackpadReverse_, value, trackpadReverseKey, &ScrubController::trackpadReverseChanged);
}
void ScrubController::setMomentum(bool value) { assign(momentum_, value, momentumKey, &ScrubController::momentumChanged); }
void ScrubController::setMouseOn(bool value) { assign(mouseOn_, value, mouseEnabledKey, &ScrubController::mouseOnChanged); }
void ScrubController::setMouseSpeed(double value)
{
    assign(mouseSpeed_, value, mouseSpeedKey, &ScrubController::mouseSpeedChanged);
}
void ScrubController::setMouseReverse(bool value)
{
    assign(mouseReverse_, value, mouseReverseKey, &ScrubController::mouseReverseChanged);
}

void ScrubController::pushConfig()
{
    ScrubConfig config;
    config.enabled = enabled_;
    config.apps = appsOn_;
    config.tuning.trackpad = {trackpadOn_, trackpadSpeed_, trackpadReverse_};
    config.tuning.mouse = {mouseOn_, mouseSpeed_, mouseReverse_};
    config.tuning.momentum = momentum_;
    worker_->setConfig(config);
}

void ScrubController::start()
{
    pushConfig();
    worker_->setFront(platform_.front->frontmostApplication());
    platform_.front->observeActivations(
        [worker = worker_](const std::optional<RunningApplication>& app) { worker->setFront(app); });
    refresh();
    timer_.start();
}

void ScrubController::refresh()
{
    const bool nowTrusted = platform_.access->isTrusted();
    if (nowTrusted != trusted_) {
        trusted_ = nowTrusted;
        emit trustedChanged();
    }
    const bool wasRunning = worker_->isRunning();
    if (nowTrusted) {
        if (!wasRunning)
            worker_->start();
        worker_->ensureEnabled();
    } else if (wasRunning) {
        worker_->stop();
    }
    const bool nowRunning = worker_->isRunning();
    if (nowRunning != running_) {
        running_ = nowRunning;
        emit runningChanged();
    }
}

void ScrubController::openAccessibilitySettings()
{
    platform_.access->openAccessSettings();
}
