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
// takes over. Started at login, with no tray, Brisko shows nothing until it is
// launched again: nobody asked for the panel, and it would take the keyboard
// from what the user opened first. "Quit", SIGTERM and SIGINT end it alike: the input devices are
// drained and let go before the process ends. Lives as long as the process.
class BriskoApp : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds trayWait{3000};
    static constexpr std::chrono::milliseconds quitLimit{1000};

    // What the platform needs from the application, for createDesktopPlatform.
    static DesktopPlatform::Hooks platformHooks();

    // Who started Brisko: the login item, or the user (a menu, a terminal).
    enum class Start { byUser, atLogin };

    BriskoApp(DesktopPlatform& platform, Start start);
    ~BriskoApp() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createController();
    void createTray();
    void noTray();
    void showAsWindow();
    void refreshIcon();
    void showPanel();

    DesktopPlatform& platform_;
    const Start start_;
    ScrubController* controller_ = nullptr;
    PanelView* panel_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QElapsedTimer sinceClick_;
};
