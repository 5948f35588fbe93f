#include "platform/linux/LinuxDesktopPlatform.h"

#include "platform/linux/access/LinuxInputAccess.h"
#include "platform/linux/apps/InstalledEditors.h"
#include "platform/linux/compositor/CompositorFocusChoice.h"
#include "platform/linux/focus/FocusCombiner.h"
#include "platform/linux/focus/DesktopNotice.h"
#include "platform/linux/focus/FocusLog.h"
#include "platform/linux/focus/FrontModifiers.h"
#include "platform/linux/focus/FrontPointerTarget.h"
#include "platform/linux/input/LinuxEventServices.h"
#include "platform/linux/modifiers/ModifierReply.h"
#include "platform/linux/modifiers/ModifierServiceClient.h"
#include "platform/linux/session/TerminationSignals.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11DisplayWait.h"
#include "platform/linux/x11/X11FocusTracker.h"
#include "platform/linux/x11/X11ModifierTracker.h"
#include "platform/linux/x11/X11PointerWatcher.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <utility>

namespace {

// The desktop as a whole: no display, and what the tap thread reports.
Q_LOGGING_CATEGORY(lcPlatform, "brisko.platform", QtInfoMsg)

// How long a gesture's start may wait for the modifier service's answer. A
// millisecond is several of its round trips on a real machine; an emulated one
// needs more, and says so in BRISKO_MODIFIER_WAIT_MS.
ModifierServiceTiming modifierServiceTiming()
{
    ModifierServiceTiming timing;
    bool valid = false;
    const int milliseconds = qEnvironmentVariableIntValue("BRISKO_MODIFIER_WAIT_MS", &valid);
    if (valid && milliseconds >= 1 && milliseconds <= 100)
        timing.budget = std::chrono::milliseconds(milliseconds);
    return timing;
}

QString describe(const std::optional<RunningApplication>& app)
{
    if (!app)
        return QStringLiteral("none");
    return QString::fromStdString(app->bundleIdentifier.value_or("(not a host application)"))
        + QStringLiteral(" pid ") + QString::number(app->processIdentifier);
}

} // namespace

bool prepareDesktopPlatform(std::span<const std::string_view> arguments)
{
    // On a Wayland desktop Brisko's own windows go through XWayland: there the
    // panel opens where the tray was clicked (Wayland lets no client place its
    // window, and Qt's Wayland popups need a parent window Brisko does not
    // have), an XEmbed tray and the bar's colour can be seen, and the X
    // connection is one Brisko keeps anyway to know Resolve, an X11 client.
    // This outranks a desktop-wide QT_QPA_PLATFORM, which is meant for
    // applications' windows; "-platform" on the command line still wins. An
    // XWayland that turns Brisko away, or is not up yet, leaves the Wayland
    // panel; Brisko's own connection takes the display up once it answers.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
        return true;
    }
    // An X11 session's Brisko started before its display would be ended by
    // Qt at once; it waits instead, as the session is on its way.
    return X11DisplayWait::beforeQt(arguments, X11Connection::retryInterval);
}

std::unique_ptr<DesktopPlatform> createDesktopPlatform(DesktopPlatform::Hooks hooks)
{
    return std::make_unique<LinuxDesktopPlatform>(std::move(hooks));
}

LinuxDesktopPlatform::LinuxDesktopPlatform(Hooks hooks)
    : modifiers(std::make_shared<ModifierSource>())
    , x11(std::make_unique<X11Connection>())
    , waylandSession(qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
    , pointerWatcher(std::make_unique<X11PointerWatcher>())
    , tray(*x11)
{
    // Made whether or not the display answers yet: they subscribe when it does.
    front = std::make_shared<FocusCombiner>(std::make_shared<X11FocusTracker>(*x11));
    modifierTracker = std::make_unique<X11ModifierTracker>(*x11, modifiers);
    front->observeActivations([](const std::optional<RunningApplication>& app) {
        qCInfo(lcFocus).noquote() << "front application:" << describe(app);
    });
    qCInfo(lcFocus).noquote() << "front application:" << describe(front->frontmostApplication());
    if (waylandSession)
        qCInfo(lcFocus) << "no focus report from the compositor yet: only X11 windows are seen";

    LinuxEventServices::Options options;
    // Over native Wayland windows the compositor's own keyboard state tells
    // the modifiers where it is told (KWin 6, GNOME 49 and later), virtual
    // keyboards' keys included; elsewhere the modifier service, where it is
    // installed, asked again once a second so that one started later is found.
    std::vector<std::shared_ptr<HeldModifiers>> everyWindow;
    if (waylandSession) {
        everyWindow.push_back(front->compositorHeldModifiers());
        if (std::shared_ptr<HeldModifiers> compositorModifiers = chooseCompositorModifiers())
            everyWindow.push_back(std::move(compositorModifiers));
        modifierService = std::make_shared<ModifierServiceClient>(ModifierReply::socketPath, modifierServiceTiming());
        modifierService->maintain();
        QObject::connect(&serviceUpkeep, &QTimer::timeout, [client = modifierService] { client->maintain(); });
        serviceUpkeep.start(std::chrono::seconds(1));
        everyWindow.push_back(modifierService);
    }
    heldModifiers = std::make_shared<FrontModifiers>(modifiers, std::move(everyWindow), front->frontIsX11Window(),
                                                     waylandSession);
    options.modifiers = heldModifiers;
    // A scroll addressed to a window of another process than the front one
    // passes. The display's watcher is made even without a display now: it
    // connects when one comes.
    options.pointerTarget = std::make_shared<FrontPointerTarget>(front->compositorPointerWindow(),
                                                                 pointerWatcher->window(), front->frontIsX11Window());
    options.warn = [](std::string_view line) {
        qCWarning(lcPlatform).noquote() << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    };
    // Asked from the main thread: the tap thread only hands its id over.
    options.tapThreadStarted = [scheduling = QPointer<RealtimeScheduling>(&realtime)](pid_t thread) {
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, [scheduling, thread] {
                if (scheduling)
                    scheduling->request(thread);
            }, Qt::QueuedConnection);
    };
    QObject::connect(&realtime, &RealtimeScheduling::answered, &realtime, [](bool granted, int priority, const QString& reason) {
        if (granted)
            qCInfo(lcPlatform) << "the event tap runs with real-time priority" << priority;
        else
            qCInfo(lcPlatform).noquote() << "the event tap runs without real-time priority:" << reason;
    });
    services = std::make_shared<LinuxEventServices>(options);
    access = std::make_shared<LinuxInputAccess>(LinuxInputAccess::findHelper(), std::move(hooks.accessGuide));
}

LinuxDesktopPlatform::~LinuxDesktopPlatform() = default;

bool LinuxDesktopPlatform::claimOnlyInstance()
{
    if (!instance.claim())
        return false;
    // Only the one Brisko of the session follows the compositor: a source may
    // load code into it that reports to Brisko's name, and a second launch
    // would replace the first one's.
    if (std::unique_ptr<CompositorFocusSource> source = chooseCompositorFocusSource()) {
        qCInfo(lcFocus).noquote() << "following the compositor's focus reports through the"
                                  << QString::fromUtf8(source->name().data(), static_cast<qsizetype>(source->name().size()));
        front->follow(std::move(source));
    }
    return true;
}

void LinuxDesktopPlatform::onShowRequested(std::function<void()> show)
{
    instance.onShowRequested(std::move(show));
}

void LinuxDesktopPlatform::onQuitRequested(std::function<void()> quit)
{
    termination = std::make_unique<TerminationSignals>();
    QObject::connect(termination.get(), &TerminationSignals::received, termination.get(), [quit = std::move(quit)] { quit(); });
}

std::shared_ptr<FrontApplicationSource> LinuxDesktopPlatform::frontApplications()
{
    return front;
}

std::shared_ptr<EventServices> LinuxDesktopPlatform::eventServices()
{
    return services;
}

std::shared_ptr<InputAccess> LinuxDesktopPlatform::inputAccess()
{
    return access;
}

QString LinuxDesktopPlatform::frontApplicationNotice() const
{
    return QString::fromStdString(desktopNotice({.frontNotice = frontWindowNotice().toStdString(),
                                                 .wayland = waylandSession,
                                                 .compositorLive = front->compositorLive(),
                                                 .compositorTellsPointer = front->compositorTellsPointerWindow(),
                                                 .modifiersOverEveryWindow = heldModifiers->tells()}));
}

QString LinuxDesktopPlatform::frontWindowNotice() const
{
    if (front->compositorLive())
        return {};
    if (!x11->isConnected())
        return QStringLiteral("Scrubbing needs an X11 or XWayland session: Brisko cannot tell which window is in front.");
    if (!waylandSession)
        return {};
    // The compositor's source knows best what keeps it from telling.
    if (const std::string why = front->compositorWhyNotLive(); !why.empty())
        return QString::fromStdString(why);
    return QStringLiteral("Brisko sees only X11 windows on this Wayland desktop (Resolve is one); the manual "
                          "says how to let it see the rest.");
}

HostAppSet LinuxDesktopPlatform::installedHostApps() const
{
    return InstalledEditors::find(InstalledEditors::dataFolders());
}

bool LinuxDesktopPlatform::trayPresent()
{
    return tray.present();
}

void LinuxDesktopPlatform::watchForTray(std::function<void()> appeared)
{
    tray.watch(std::move(appeared));
}

bool LinuxDesktopPlatform::releaseInput(std::chrono::milliseconds limit)
{
    return services->finish(limit);
}
