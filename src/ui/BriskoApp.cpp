#include "ui/BriskoApp.h"

#include "controller/ScrubController.h"
#include "platform/linux/LinuxEventServices.h"
#include "platform/linux/LinuxInputAccess.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11FocusTracker.h"
#include "platform/linux/X11ModifierTracker.h"
#include "ui/Docs.h"
#include "ui/MenuBarIcon.h"
#include "ui/PanelView.h"
#include "ui/StderrScrollLog.h"
#include "updates/Updates.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(lcScroll, "brisko.scroll", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "brisko.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFocus, "brisko.focus", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAccess, "brisko.access", QtWarningMsg)

namespace {

// Without a display nothing can be told to be in front, so nothing is scrubbed.
class NoFrontApplication : public FrontApplicationSource {
public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    void observeActivations(Observer) override {}
};

QString describe(const std::optional<RunningApplication>& app)
{
    if (!app)
        return QStringLiteral("none");
    return QString::fromStdString(app->bundleIdentifier.value_or("(not a host application)"))
        + QStringLiteral(" pid ") + QString::number(app->processIdentifier);
}

QUrl accessGuide()
{
    const std::optional<QString> manual = Docs::find(QString::fromLatin1(Docs::manualSuffix), Docs::folder());
    if (!manual)
        return {};
    QUrl url = QUrl::fromLocalFile(*manual);
    url.setFragment(QStringLiteral("input-access"));
    return url;
}

} // namespace

BriskoApp::BriskoApp()
{
    createPlatform();
    panel_ = new PanelView(*controller_, Updates::shared(), {.displayAvailable = x11_->isConnected()});
    connect(panel_, &PanelView::quitRequested, qApp, [] { QCoreApplication::exit(0); });
    connect(new TerminationSignals(this), &TerminationSignals::received, qApp, [] { QCoreApplication::exit(0); });
    // Quitting with devices grabbed would lose what they have queued (a
    // detent in flight) and, for a moment, the pointer.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!services_->finish(quitLimit))
            qCWarning(lcApp) << "Brisko: the event tap did not let go of the input devices in time";
    });

    // Once the event loop runs: the controller, then the update checker.
    QTimer::singleShot(0, this, [this] {
        controller_->start();
        qCInfo(lcAccess) << "input access:" << controller_->trusted() << "event tap running:" << controller_->running();
        Updates::shared().start();
    });
    panel_->installEventFilter(this);
    waitForTray();
}

BriskoApp::~BriskoApp()
{
    delete panel_;
}

void BriskoApp::createPlatform()
{
    modifiers_ = std::make_shared<ModifierSource>();
    x11_ = std::make_unique<X11Connection>();
    if (x11_->isConnected()) {
        auto focus = std::make_shared<X11FocusTracker>(*x11_);
        focus->observeActivations([](const std::optional<RunningApplication>& app) {
            qCInfo(lcFocus).noquote() << "front application:" << describe(app);
        });
        qCInfo(lcFocus).noquote() << "front application:" << describe(focus->frontmostApplication());
        front_ = focus;
        modifierTracker_ = std::make_unique<X11ModifierTracker>(*x11_, modifiers_);
    } else {
        qCWarning(lcApp) << "Brisko: no X11 display; scrubbing needs an X11 or XWayland session";
        front_ = std::make_shared<NoFrontApplication>();
    }

    LinuxEventServices::Options options;
    options.modifiers = modifiers_;
    options.warn = [](std::string_view line) { qCWarning(lcApp).noquote() << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())); };
    access_ = std::make_shared<LinuxInputAccess>(LinuxInputAccess::findHelper(), accessGuide);
    services_ = std::make_shared<LinuxEventServices>(options);
    controller_ = &ScrubController::makeShared({services_,
                                                std::make_shared<StderrScrollLog>(lcScroll().isInfoEnabled()),
                                                front_, access_});
    connect(controller_, &ScrubController::trustedChanged, this,
            [this] { qCInfo(lcAccess) << "input access:" << controller_->trusted(); });
    connect(controller_, &ScrubController::runningChanged, this,
            [this] { qCInfo(lcAccess) << "event tap running:" << controller_->running(); });
}

void BriskoApp::waitForTray()
{
    // Qt chooses between the D-Bus tray and XEmbed at its first look: wait a
    // little for the desktop's tray service before looking, unless a tray is
    // there already (a D-Bus one, or an XEmbed one owning its selection).
    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface()->isServiceRegistered(watcherName)
        || x11_->selectionOwned("_NET_SYSTEM_TRAY_S%d")) {
        createTray();
        return;
    }
    auto* watcher = new QDBusServiceWatcher(watcherName, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &BriskoApp::createTray);
    QTimer::singleShot(trayWait, this, &BriskoApp::createTray);
}

void BriskoApp::createTray()
{
    if (trayCreated_)
        return;
    trayCreated_ = true;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(lcApp) << "no system tray: showing the panel as a window";
        panel_->setWindowFlags(Qt::Window);
        panel_->show();
        return;
    }
    tray_ = new QSystemTrayIcon(this);
    refreshIcon();
    connect(controller_, &ScrubController::enabledChanged, this, &BriskoApp::refreshIcon);
    connect(controller_, &ScrubController::runningChanged, this, &BriskoApp::refreshIcon);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        if (panel_->isVisible())
            panel_->hide();
        else
            showPanel(tray_->geometry());
    });
    panel_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    tray_->show();
    qCInfo(lcApp) << "tray icon shown";
}

void BriskoApp::refreshIcon()
{
    const bool active = controller_->enabled() && controller_->running();
    tray_->setIcon(MenuBarIcon::icon(active, QApplication::palette().color(QPalette::WindowText)));
    tray_->setToolTip(MenuBarIcon::description(active));
}

void BriskoApp::showPanel(const QRect& anchor)
{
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
    awaitingPaint_ = true;
}

bool BriskoApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_ && event->type() == QEvent::Paint && awaitingPaint_) {
        awaitingPaint_ = false;
        qCInfo(lcApp) << "panel painted";
    }
    return QObject::eventFilter(watched, event);
}
