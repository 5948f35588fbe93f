#pragma once

#include "platform/DesktopPlatform.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSystemTrayIcon>

#include <chrono>

class PanelView;
class ScrubController;

// The running program on whatever desktop `platform` stands for: the
// controller and the update checker (started once the event loop runs), the
// tray icon and the panel. With no tray the panel is a small window that
// closing hides and a second launch shows again; a tray that turns up later
// takes over. "Quit", SIGTERM and SIGINT end it alike: the input devices are
// drained and let go before the process ends. Lives as long as the process.
class BriskoApp : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds trayWait{3000};
    static constexpr std::chrono::milliseconds quitLimit{1000};

    // What the platform needs from the application, for createDesktopPlatform.
    static DesktopPlatform::Hooks platformHooks();

    explicit BriskoApp(DesktopPlatform& platform);
    ~BriskoApp() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createController();
    void createTray();
    void showAsWindow();
    void refreshIcon();
    void showPanel();

    DesktopPlatform& platform_;
    ScrubController* controller_ = nullptr;
    PanelView* panel_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QElapsedTimer sinceClick_;
};
