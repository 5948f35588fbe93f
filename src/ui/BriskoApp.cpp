#include "ui/BriskoApp.h"

#include "controller/ScrubController.h"
#include "ui/Docs.h"
#include "ui/MenuBarIcon.h"
#include "ui/PanelView.h"
#include "ui/StderrScrollLog.h"
#include "updates/Updates.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(lcScroll, "brisko.scroll", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "brisko.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAccess, "brisko.access", QtWarningMsg)

namespace {

QUrl accessGuide()
{
    const std::optional<QString> manual = Docs::find(QString::fromLatin1(Docs::manualSuffix), Docs::folder());
    if (!manual)
        return {};
    QUrl url = QUrl::fromLocalFile(*manual);
    url.setFragment(QStringLiteral("input-access"));
    return url;
}

// What the panel tells of the front application, as it shows, for a look at
// the log.
void logNotice(const PanelView& panel)
{
    if (const QString notice = panel.frontApplicationNotice()->text(); !notice.isEmpty())
        qCInfo(lcApp).noquote() << "panel notice:" << notice;
}

} // namespace

DesktopPlatform::Hooks BriskoApp::platformHooks()
{
    return {.accessGuide = accessGuide};
}

BriskoApp::BriskoApp(DesktopPlatform& platform, Start start)
    : platform_(platform)
    , start_(start)
{
    createController();
    panel_ = new PanelView(*controller_, Updates::shared(),
                           {.loginItem = platform_.loginItem(),
                            .revealer = platform_.fileRevealer(),
                            .frontApplicationNotice = [this] { return platform_.frontApplicationNotice(); },
                            .installedHostApps = [this] { return platform_.installedHostApps(); }});
    connect(panel_, &PanelView::quitRequested, qApp, [] { QCoreApplication::exit(0); });
    platform_.onQuitRequested([] { QCoreApplication::exit(0); });
    // Quitting with devices grabbed would lose what they have queued (a
    // detent in flight) and, for a moment, the pointer.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!platform_.releaseInput(quitLimit))
            qCWarning(lcApp) << "Brisko: the event tap did not let go of the input devices in time";
    });
    platform_.onShowRequested([this] { showPanel(); });

    // Once the event loop runs: the controller, then the update checker.
    QTimer::singleShot(0, this, [this] {
        controller_->start();
        qCInfo(lcAccess) << "input access:" << controller_->trusted() << "event tap running:" << controller_->running();
        Updates::shared().start();
    });
    panel_->installEventFilter(this);

    // Qt decides between the D-Bus tray and XEmbed at its first look, so it is
    // asked only once a tray is known to be there.
    if (platform_.trayPresent()) {
        createTray();
        return;
    }
    platform_.watchForTray([this] { createTray(); });
    QTimer::singleShot(trayWait, this, [this] {
        if (!tray_)
            noTray();
    });
}

BriskoApp::~BriskoApp()
{
    delete panel_;
}

void BriskoApp::createController()
{
    controller_ = &ScrubController::makeShared({platform_.eventServices(),
                                                std::make_shared<StderrScrollLog>(lcScroll().isInfoEnabled()),
                                                platform_.frontApplications(), platform_.inputAccess()});
    connect(controller_, &ScrubController::trustedChanged, this,
            [this] { qCInfo(lcAccess) << "input access:" << controller_->trusted(); });
    connect(controller_, &ScrubController::runningChanged, this,
            [this] { qCInfo(lcAccess) << "event tap running:" << controller_->running(); });
}

void BriskoApp::createTray()
{
    if (tray_)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        noTray();
        return;
    }
    const bool wasWindow = panel_->isVisible();
    panel_->hide();
    panel_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    tray_ = new QSystemTrayIcon(this);
    refreshIcon();
    connect(controller_, &ScrubController::enabledChanged, this, &BriskoApp::refreshIcon);
    connect(controller_, &ScrubController::runningChanged, this, &BriskoApp::refreshIcon);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        if (panel_->isVisible()) {
            panel_->hide();
            return;
        }
        sinceClick_.start();
        showPanel();
    });
    tray_->show();
    if (wasWindow)
        qCInfo(lcApp) << "tray icon shown; the panel window gave way to it";
    else
        qCInfo(lcApp) << "tray icon shown";
    // Once docked the icon has a place, and the bar around it can be seen.
    QTimer::singleShot(500, this, &BriskoApp::refreshIcon);
}

void BriskoApp::noTray()
{
    if (start_ == Start::atLogin) {
        qCInfo(lcApp) << "no system tray: started at login, the panel waits until Brisko is launched again";
        return;
    }
    showAsWindow();
}

void BriskoApp::showAsWindow()
{
    // A second launch within the tray's wait may have shown the window already.
    if (panel_->isVisible())
        return;
    qCInfo(lcApp) << "no system tray: showing the panel as a window";
    panel_->setWindowFlags(Qt::Window);
    showPanel();
}

void BriskoApp::refreshIcon()
{
    if (!tray_)
        return;
    const bool active = controller_->enabled() && controller_->running();
    const std::optional<QColor> bar = platform_.trayAppearance().barColour(tray_->geometry());
    // Where the bar cannot be seen (a D-Bus tray), the theme's window colour
    // stands in for it, and the host may recolour the named icon anyway.
    const QColor ink = MenuBarIcon::inkFor(bar.value_or(QApplication::palette().color(QPalette::Window)));
    tray_->setIcon(MenuBarIcon::trayIcon(active, ink));
    tray_->setToolTip(MenuBarIcon::description(active));
}

void BriskoApp::showPanel()
{
    if (!tray_) {
        // The window stands where the desktop put it; a second launch brings it
        // back. Shown already, it hears no show event: what it says is brought
        // up to date here (a compositor's source may have gone live since).
        panel_->refit();
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
        qCInfo(lcApp) << "panel shown as a window";
        logNotice(*panel_);
        return;
    }
    // Placed by the height it will show with: until it has read which editors
    // are installed, it is as tall as with all of them.
    panel_->refit();
    const QRect anchor = tray_->geometry();
    const QPoint at = anchor.isValid() ? anchor.center() : QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(at);
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), panel_->size());
    QPoint topLeft(at.x() - panel_->width() / 2, anchor.isValid() ? anchor.bottom() + 4 : at.y());
    // A tray at the bottom of the screen opens the panel upwards.
    if (anchor.isValid() && anchor.center().y() > area.center().y())
        topLeft.setY(anchor.top() - 4 - panel_->height());
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - panel_->width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - panel_->height())));
    panel_->move(topLeft);
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    qCInfo(lcApp) << "panel shown at" << panel_->geometry();
    logNotice(*panel_);
}

bool BriskoApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_ && event->type() == QEvent::Paint && sinceClick_.isValid()) {
        qCInfo(lcApp).noquote() << "panel painted" << sinceClick_.elapsed() << "ms after the click";
        sinceClick_.invalidate();
    }
    // Every widget hears of a new theme, shown or not; the panel stands for them.
    if (watched == panel_ && (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange))
        refreshIcon();
    return QObject::eventFilter(watched, event);
}
