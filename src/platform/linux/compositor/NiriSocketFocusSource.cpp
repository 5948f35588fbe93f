#include "platform/linux/compositor/NiriSocketFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <utility>

namespace {

// niri writes Rust's enums as serde does: a variant without fields as its
// name in a string, one with fields as an object of one member.
const QByteArray eventStreamRequest = QByteArrayLiteral("\"EventStream\"\n");

// QJsonDocument reads a number as a double, exact up to 2^53: far beyond the
// counter niri numbers its windows with. Anything else is not a window id.
std::optional<std::uint64_t> windowId(const QJsonValue& value)
{
    const qint64 id = value.toInteger(-1);
    if (id < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(id);
}

CompositorWindow describe(const QJsonObject& window)
{
    // Both may be null: a window that has not set its app id, one made by a
    // process niri could not see (xdg-desktop-portal-gnome's).
    const qint64 pid = window.value(QStringLiteral("pid")).toInteger();
    return CompositorWindow{
        .appId = window.value(QStringLiteral("app_id")).toString().toStdString(),
        .pid = pid > 0 ? static_cast<std::uint32_t>(pid) : 0,
    };
}

} // namespace

std::optional<QString> NiriSocketFocusSource::socketPathFromEnvironment()
{
    const QString socket = qEnvironmentVariable("NIRI_SOCKET");
    if (socket.isEmpty())
        return std::nullopt;
    return socket;
}

NiriSocketFocusSource::NiriSocketFocusSource(QString socketPath, QObject* parent)
    : QObject(parent)
    , path(std::move(socketPath))
{
    retryTimer.setInterval(retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, &NiriSocketFocusSource::connectStream);
    connect(&stream, &QLocalSocket::connected, this, &NiriSocketFocusSource::askForEvents);
    connect(&stream, &QLocalSocket::disconnected, this, &NiriSocketFocusSource::goneAway);
    connect(&stream, &QLocalSocket::readyRead, this, &NiriSocketFocusSource::readLines);
    connect(&stream, &QLocalSocket::errorOccurred, this, [this] {
        // A refused or missing socket: niri is not (yet, or any more) there.
        if (stream.state() == QLocalSocket::UnconnectedState && !retryTimer.isActive())
            retryTimer.start();
    });
}

NiriSocketFocusSource::~NiriSocketFocusSource()
{
    // The socket closes as the source goes: nobody is to hear of that.
    stream.disconnect(this);
}

void NiriSocketFocusSource::start(Listener focusListener)
{
    listener = std::move(focusListener);
    connectStream();
}

void NiriSocketFocusSource::connectStream()
{
    if (stream.state() == QLocalSocket::UnconnectedState)
        stream.connectToServer(path);
}

void NiriSocketFocusSource::askForEvents()
{
    retryTimer.stop();
    stage = Stage::AwaitingReply;
    // The socket takes it whole or keeps the rest until it has room: the
    // main thread does not wait for niri to read it.
    stream.write(eventStreamRequest);
}

void NiriSocketFocusSource::goneAway()
{
    if (stage == Stage::Closed)
        return; // already let go of, when niri refused the stream
    const bool wasLive = live();
    stage = Stage::Closed;
    // A line cut off by the close never ends; the next connection starts clean.
    if (stream.isOpen())
        stream.readAll();
    windows.clear();
    focusedId.reset();
    qCWarning(lcCompositor) << "Brisko: niri's event stream closed; trying again every" << retryInterval.count()
                            << "ms";
    if (wasLive && listener.liveChanged)
        listener.liveChanged(false);
    retryTimer.start();
}

void NiriSocketFocusSource::readLines()
{
    // A line may come in pieces; QLocalSocket keeps the start until its end is here.
    while (stage != Stage::Closed && stream.canReadLine()) {
        const QJsonDocument line = QJsonDocument::fromJson(stream.readLine());
        // A line that is not an object is nothing niri sends; it is passed over.
        if (!line.isObject())
            continue;
        if (stage == Stage::AwaitingReply)
            handleReply(line.object());
        else
            handleEvent(line.object());
    }
}

void NiriSocketFocusSource::handleReply(const QJsonObject& reply)
{
    if (reply.value(QStringLiteral("Ok")).toString() == u"Handled") {
        stage = Stage::AwaitingWindows;
        return;
    }
    qCWarning(lcCompositor).noquote() << "Brisko: niri refused its event stream:"
                                      << QJsonDocument(reply).toJson(QJsonDocument::Compact);
    // Let go of now, closed once the socket's own read has returned: closing
    // it inside its readyRead leaves Qt reading a closed device.
    goneAway();
    QMetaObject::invokeMethod(&stream, &QLocalSocket::abort, Qt::QueuedConnection);
}

void NiriSocketFocusSource::handleEvent(const QJsonObject& event)
{
    // Workspaces, layouts, the overview and the others tell nothing of the focus.
    if (event.size() != 1)
        return;
    const QString kind = event.begin().key();
    const QJsonObject fields = event.begin().value().toObject();
    if (kind == u"WindowsChanged") {
        windowsChanged(fields);
    } else if (stage != Stage::Live) {
        return; // the whole list comes first; anything before it is not about windows
    } else if (kind == u"WindowOpenedOrChanged") {
        windowOpenedOrChanged(fields.value(QStringLiteral("window")).toObject());
    } else if (kind == u"WindowClosed") {
        if (const std::optional<std::uint64_t> id = windowId(fields.value(QStringLiteral("id")))) {
            windows.erase(*id);
            if (focusedId == id)
                focusedId.reset();
        }
    } else if (kind == u"WindowFocusChanged") {
        // null when no window has the focus (a layer-shell surface has it);
        // anything else that is no id says nothing.
        const QJsonValue id = fields.value(QStringLiteral("id"));
        if (id.isNull())
            focusedId.reset();
        else if (const std::optional<std::uint64_t> focused = windowId(id))
            focusedId = focused;
        else
            return;
    } else {
        return;
    }
    report();
}

void NiriSocketFocusSource::windowsChanged(const QJsonObject& change)
{
    // The list replaces all that was known: a window missing from it is closed.
    windows.clear();
    focusedId.reset();
    for (const QJsonValue& each : change.value(QStringLiteral("windows")).toArray()) {
        const QJsonObject window = each.toObject();
        const std::optional<std::uint64_t> id = windowId(window.value(QStringLiteral("id")));
        if (!id)
            continue;
        windows.insert_or_assign(*id, describe(window));
        if (window.value(QStringLiteral("is_focused")).toBool())
            focusedId = id;
    }
    if (stage == Stage::AwaitingWindows) {
        stage = Stage::Live;
        qCInfo(lcCompositor) << "Brisko: following the focus through niri's event stream";
        if (listener.liveChanged)
            listener.liveChanged(true);
        reported.reset();
    }
}

void NiriSocketFocusSource::windowOpenedOrChanged(const QJsonObject& window)
{
    const std::optional<std::uint64_t> id = windowId(window.value(QStringLiteral("id")));
    if (!id)
        return;
    windows.insert_or_assign(*id, describe(window));
    // A focused window takes the focus from all others; one that says it is
    // not focused no longer has it.
    if (window.value(QStringLiteral("is_focused")).toBool())
        focusedId = id;
    else if (focusedId == id)
        focusedId.reset();
}

void NiriSocketFocusSource::report()
{
    if (!live())
        return;
    const auto focused = focusedId ? windows.find(*focusedId) : windows.end();
    // A focus on a window not yet described is no window Brisko can name;
    // its description follows and is told then.
    const std::optional<CompositorWindow> focus
        = focused == windows.end() ? std::nullopt : std::optional<CompositorWindow>(focused->second);
    // A title's or layout's change comes as a change of the window too: only
    // changes of the focus are told.
    if (reported && *reported == focus)
        return;
    reported = focus;
    if (listener.focused)
        listener.focused(focus);
}
