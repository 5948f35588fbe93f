#include "platform/linux/compositor/HyprlandSocketFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <utility>

namespace {

const QByteArray clientsRequest = QByteArrayLiteral("j/clients");
const QByteArray monitorsRequest = QByteArrayLiteral("j/monitors");
const QByteArray layersRequest = QByteArrayLiteral("j/layers");
const QByteArray activeWindowRequest = QByteArrayLiteral("j/activewindow");
// The cursor and the windows in one batch, answered from one moment of
// Hyprland's: a window dragged along with the cursor is where the cursor is.
const QByteArray cursorRequest = QByteArrayLiteral("[[BATCH]]j/cursorpos;j/clients");

// Events after which windows may stand elsewhere, or other workspaces show.
constexpr std::array<QByteArrayView, 14> layoutEvents{
    "movewindowv2",  "changefloatingmode", "fullscreen",      "workspacev2",     "focusedmonv2",
    "activespecialv2", "moveworkspacev2",  "minimized",       "pin",             "togglegroup",
    "moveintogroup", "moveoutofgroup",     "monitoraddedv2",  "monitorremovedv2"};

// The `index`-th comma-separated part of an event's data; only the parts
// before a title are asked for, as a title may hold commas.
QByteArrayView part(QByteArrayView data, int index)
{
    for (; index > 0; --index) {
        const qsizetype comma = data.indexOf(',');
        if (comma < 0)
            return {};
        data = data.sliced(comma + 1);
    }
    const qsizetype comma = data.indexOf(',');
    return comma < 0 ? data : data.first(comma);
}

} // namespace

std::optional<QString> HyprlandSocketFocusSource::socketFolderFromEnvironment()
{
    const QString signature = qEnvironmentVariable("HYPRLAND_INSTANCE_SIGNATURE");
    if (signature.isEmpty())
        return std::nullopt;
    // Hyprland moved its sockets from /tmp/hypr into the runtime folder in
    // 2024; an older one still in use keeps them in the old place.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString current = runtime + QStringLiteral("/hypr/") + signature;
    const QString older = QStringLiteral("/tmp/hypr/") + signature;
    if (runtime.isEmpty() || (!QFileInfo::exists(current) && QFileInfo::exists(older)))
        return older;
    return current;
}

HyprlandSocketFocusSource::HyprlandSocketFocusSource(QString socketFolder, QObject* parent)
    : QObject(parent)
    , folder(std::move(socketFolder))
    , requests(
          folder + QStringLiteral("/.socket.sock"), [this] { return windows.stamp(); },
          [this](const QByteArray& request, const QByteArray& answer, std::uint64_t askedAt) {
              answered(request, answer, askedAt);
          })
{
    retryTimer.setInterval(retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, &HyprlandSocketFocusSource::connectEvents);
    cursorTimer.setInterval(cursorInterval);
    connect(&cursorTimer, &QTimer::timeout, this, &HyprlandSocketFocusSource::askCursor);
    connect(&events, &QLocalSocket::connected, this, &HyprlandSocketFocusSource::goLive);
    connect(&events, &QLocalSocket::disconnected, this, &HyprlandSocketFocusSource::goneAway);
    connect(&events, &QLocalSocket::readyRead, this, &HyprlandSocketFocusSource::readEvents);
    connect(&events, &QLocalSocket::errorOccurred, this, [this] {
        // A refused or missing socket: Hyprland is not (yet, or any more) there.
        if (events.state() == QLocalSocket::UnconnectedState && !retryTimer.isActive())
            retryTimer.start();
    });
}

HyprlandSocketFocusSource::~HyprlandSocketFocusSource()
{
    // The sockets close as the source goes: nobody is to hear of that.
    events.disconnect(this);
    requests.dropAll();
}

void HyprlandSocketFocusSource::start(Listener focusListener)
{
    listener = std::move(focusListener);
    connectEvents();
}

void HyprlandSocketFocusSource::connectEvents()
{
    if (events.state() == QLocalSocket::UnconnectedState)
        events.connectToServer(folder + QStringLiteral("/.socket2.sock"), QIODevice::ReadOnly);
}

void HyprlandSocketFocusSource::goLive()
{
    retryTimer.stop();
    qCInfo(lcCompositor) << "Brisko: following the focus through Hyprland's event socket";
    if (listener.liveChanged)
        listener.liveChanged(true);
    // The event socket tells changes only: what is there now is asked.
    requests.ask(activeWindowRequest);
    askLayout();
    requests.ask(layersRequest);
    requests.ask(cursorRequest);
    cursorTimer.start();
}

void HyprlandSocketFocusSource::goneAway()
{
    // A line cut off by the close never ends; the next connection starts clean.
    events.readAll();
    cursorTimer.stop();
    // Answers still on their way, and all that was learnt, belong to a
    // Hyprland that is gone.
    requests.dropAll();
    windows.forget();
    focus.reset();
    focusClass.clear();
    focusProcess = 0;
    reportedFocus.reset();
    reportedPointer.reset();
    cursor.reset();
    clientsListed = monitorsListed = layersListed = false;
    cursorQuestions = 0;
    qCWarning(lcCompositor) << "Brisko: Hyprland's event socket closed; trying again every"
                             << retryInterval.count() << "ms";
    if (listener.liveChanged)
        listener.liveChanged(false);
    retryTimer.start();
}

void HyprlandSocketFocusSource::readEvents()
{
    // A line may come in pieces; QLocalSocket keeps the start until its end is here.
    while (events.canReadLine()) {
        QByteArray line = events.readLine();
        line.chop(1);
        handleLine(line);
    }
}

void HyprlandSocketFocusSource::handleLine(QByteArrayView line)
{
    const qsizetype separator = line.indexOf(">>");
    if (separator < 0)
        return;
    const QByteArrayView event = line.first(separator);
    const QByteArrayView data = line.sliced(separator + 2);
    if (event == "activewindow") {
        // Comes just before activewindowv2, which names the window; a class
        // cannot hold a comma, the title after it can.
        focusClass = QString::fromUtf8(part(data, 0));
    } else if (event == "activewindowv2") {
        focus = HyprlandWindowList::addressKey(data);
        focusProcess = 0;
        reportFocus();
        const HyprlandWindowList::Window* window = windows.find(*focus);
        if (!focus->isEmpty() && (!window || window->pid == 0))
            requests.ask(clientsRequest);
    } else if (event == "openwindow") {
        windows.opened(HyprlandWindowList::addressKey(part(data, 0)), QString::fromUtf8(part(data, 2)));
        requests.ask(clientsRequest);
    } else if (event == "closewindow") {
        windows.closed(HyprlandWindowList::addressKey(data));
        reportPointer();
        // The windows left behind are laid out again.
        requests.ask(clientsRequest);
    } else if (event == "openlayer" || event == "closelayer") {
        requests.ask(layersRequest);
    } else if (std::ranges::find(layoutEvents, event) != layoutEvents.end()) {
        askLayout();
    }
}

void HyprlandSocketFocusSource::askLayout()
{
    requests.ask(clientsRequest);
    requests.ask(monitorsRequest);
}

void HyprlandSocketFocusSource::askCursor()
{
    requests.ask(cursorRequest);
    // A listing that went unanswered is asked for again with the cursor.
    if (!monitorsListed)
        requests.ask(monitorsRequest);
    if (!layersListed)
        requests.ask(layersRequest);
}

void HyprlandSocketFocusSource::answered(const QByteArray& request, const QByteArray& answer, std::uint64_t askedAt)
{
    if (request == activeWindowRequest) {
        activeWindowAnswered(answer);
    } else if (request == cursorRequest) {
        cursorAnswered(answer, askedAt);
    } else if (!answer.isEmpty()) {
        if (request == clientsRequest) {
            windows.takeClients(answer, askedAt);
            clientsListed = true;
            // A window's process may have been waited for.
            reportFocus();
        } else if (request == monitorsRequest) {
            windows.takeMonitors(answer);
            monitorsListed = true;
        } else if (request == layersRequest) {
            windows.takeLayers(answer);
            layersListed = true;
        }
        reportPointer();
    }
}

void HyprlandSocketFocusSource::activeWindowAnswered(const QByteArray& json)
{
    // Asked on going live; an event since then is newer.
    if (focus)
        return;
    if (json.isEmpty())
        qCWarning(lcCompositor) << "Brisko: Hyprland did not say which window has the focus";
    // "{}" when no window has the focus.
    const QJsonObject window = QJsonDocument::fromJson(json).object();
    focus = HyprlandWindowList::addressKey(window.value(QStringLiteral("address")).toString().toLatin1());
    focusClass = window.value(QStringLiteral("class")).toString();
    const qint64 pid = window.value(QStringLiteral("pid")).toInteger();
    focusProcess = pid > 0 ? static_cast<std::uint32_t>(pid) : 0;
    reportFocus();
}

void HyprlandSocketFocusSource::cursorAnswered(const QByteArray& batch, std::uint64_t askedAt)
{
    // The cursor's object, which holds no other, then the listing.
    const qsizetype end = batch.indexOf('}');
    if (end < 0)
        return;
    const QJsonObject position = QJsonDocument::fromJson(batch.first(end + 1)).object();
    if (!position.contains(QStringLiteral("x")))
        return;
    const QPoint now(position.value(QStringLiteral("x")).toInt(), position.value(QStringLiteral("y")).toInt());
    // The listing is read when the pointer moved (it may be dragging a
    // window, which no event tells), and now and then for windows moved or
    // resized from the keyboard.
    if (cursor != now || !clientsListed || ++cursorQuestions % listingEvery == 0) {
        windows.takeClients(batch.sliced(end + 1).trimmed(), askedAt);
        clientsListed = true;
        reportFocus();
    }
    cursor = now;
    reportPointer();
}

void HyprlandSocketFocusSource::reportFocus()
{
    if (!focus)
        return;
    std::optional<CompositorWindow> window;
    if (!focus->isEmpty()) {
        const HyprlandWindowList::Window* listed = windows.find(*focus);
        const std::uint32_t pid = listed && listed->pid != 0 ? listed->pid : focusProcess;
        const QString windowClass = focusClass.isEmpty() && listed ? listed->windowClass : focusClass;
        window = CompositorWindow{.appId = windowClass.toStdString(), .pid = pid};
    }
    // A title's change names the same window again: only changes are told.
    if (reportedFocus && *reportedFocus == window)
        return;
    reportedFocus = window;
    if (listener.focused)
        listener.focused(window);
}

void HyprlandSocketFocusSource::reportPointer()
{
    if (!cursor || !clientsListed || !monitorsListed || !layersListed)
        return;
    const std::uint32_t process = windows.processAt(*cursor);
    if (reportedPointer == process)
        return;
    reportedPointer = process;
    if (listener.pointerOver)
        listener.pointerOver(process);
}
