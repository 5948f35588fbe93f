/*
 * Plays niri's socket, one line of JSON for each message. A client that asks for the event stream
 * gets an "Ok" and the whole present state in one burst, and from then on is among the streams
 * that events go to. Opening, renaming, focusing and closing change the window list first and send
 * the event after, so a client joining later finds the same state in its burst. While requests are
 * held, their clients wait unanswered until releaseHeld().
 */
#include "FakeNiri.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

QByteArray line(const QJsonObject& object)
{
    // Compact keeps the object on one line, and JSON escapes line breaks inside strings, so the
    // newline added here is the only one and marks the message's end.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject variant(const QString& name, const QJsonValue& fields)
{
    // "Ok" and "Handled" make {"Ok":"Handled"}; events have the same shape, their name as the only
    // key.
    return QJsonObject{{name, fields}};
}

} // namespace

FakeNiri::FakeNiri(QString socketPath)
    : path(std::move(socketPath))
{
    connect(&server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server.nextPendingConnection()) {
            clients.append(client);
            connect(client, &QLocalSocket::readyRead, this, [this, client] { request(client); });
            connect(client, &QLocalSocket::disconnected, this, [this, client] {
                // A client may be streaming or held when it leaves, so it is taken off every list
                // before it is deleted; removeOne() does nothing where it isn't found.
                clients.removeOne(client);
                streams.removeOne(client);
                held.removeOne(client);
                client->deleteLater();
            });
        }
    });
}

FakeNiri::~FakeNiri()
{
    stop();
}

bool FakeNiri::start()
{
    // Clears a socket file left behind, on which listen() would fail.
    QLocalServer::removeServer(path);
    return server.listen(path);
}

void FakeNiri::stop()
{
    server.close();
    // These two hold the same sockets as clients, so they are only emptied; each socket is deleted
    // once, below. The windows stay, and a client connecting after another start() gets them in
    // its burst.
    streams.clear();
    held.clear();
    for (QLocalSocket* client : std::exchange(clients, {})) {
        // Before abort(), which would otherwise run the disconnected handler during the loop.
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
}

void FakeNiri::request(QLocalSocket* client)
{
    // niri reads no more requests from a connection once it streams events.
    if (streams.contains(client) || held.contains(client))
        return;
    // A line that has come only in part stays in the buffer until the rest arrives and readyRead
    // calls again.
    while (client->canReadLine()) {
        const QByteArray request = client->readLine().trimmed();
        // The request is a JSON string, so its quotes are part of the match.
        if (request == "\"EventStream\"") {
            // Counts held and refused requests as well as those that get a stream.
            ++streamRequests;
            if (holding)
                held.append(client);
            else
                answerEventStream(client);
            // Lines after this one stay unread, as the check at the top then keeps them.
            return;
        }
        // Only the event stream is played; niri answers what it cannot read so.
        client->write(line(variant(QStringLiteral("Err"), QStringLiteral("error parsing request"))));
    }
}

void FakeNiri::answerEventStream(QLocalSocket* client)
{
    if (refusing) {
        // A refused client doesn't join the streams but stays connected, so it may ask again on
        // the same connection.
        client->write(line(variant(QStringLiteral("Err"), QStringLiteral("example compositor error"))));
        client->flush();
        return;
    }
    QByteArray burst = line(variant(QStringLiteral("Ok"), QStringLiteral("Handled")));
    // The state of the moment, in the order niri's EventStreamState replicates it.
    QJsonArray all;
    for (const Window& each : windows)
        all.append(describe(each));
    // The one workspace, with the id 1 that describe() gives as every window's workspace_id. It is
    // sent ahead of the windows that refer to it.
    const QJsonObject workspace{{QStringLiteral("id"), 1},
                                {QStringLiteral("idx"), 1},
                                {QStringLiteral("name"), QJsonValue::Null},
                                {QStringLiteral("output"), QStringLiteral("HEADLESS-1")},
                                {QStringLiteral("is_urgent"), false},
                                {QStringLiteral("is_active"), true},
                                {QStringLiteral("is_focused"), true},
                                {QStringLiteral("active_window_id"), QJsonValue::Null}};
    burst += line(variant(QStringLiteral("WorkspacesChanged"),
                          QJsonObject{{QStringLiteral("workspaces"), QJsonArray{workspace}}}));
    burst += line(variant(QStringLiteral("WindowsChanged"), QJsonObject{{QStringLiteral("windows"), all}}));
    burst += line(variant(QStringLiteral("KeyboardLayoutsChanged"),
                          QJsonObject{{QStringLiteral("keyboard_layouts"),
                                       QJsonObject{{QStringLiteral("names"), QJsonArray{QStringLiteral("English (US)")}},
                                                   {QStringLiteral("current_idx"), 0}}}}));
    burst += line(variant(QStringLiteral("OverviewOpenedOrClosed"), QJsonObject{{QStringLiteral("is_open"), false}}));
    burst += line(variant(QStringLiteral("ConfigLoaded"), QJsonObject{{QStringLiteral("failed"), false}}));
    client->write(burst);
    client->flush();
    // Joined only after the burst is written, so no event can come before the state it changes.
    streams.append(client);
}

void FakeNiri::releaseHeld()
{
    // Emptied first: a client still on the held list would be ignored by request(), even after a
    // refusal that lets it ask again. Whether new requests are held is left as it was.
    for (QLocalSocket* client : std::exchange(held, {}))
        answerEventStream(client);
}

void FakeNiri::send(const QByteArray& bytes)
{
    // Clients that are held or haven't asked get nothing here; what they miss is in the state they
    // get once answered.
    for (QLocalSocket* stream : std::as_const(streams)) {
        stream->write(bytes);
        stream->flush();
    }
}

void FakeNiri::sendEvent(const QByteArray& name, const QJsonObject& fields)
{
    send(line(variant(QString::fromLatin1(name), fields)));
}

FakeNiri::WindowId FakeNiri::add(const QString& appId, std::optional<std::int32_t> pid, bool focused)
{
    // The window that had the focus loses it without an event of its own; a client has to conclude
    // that from is_focused in the new window's event.
    if (focused) {
        for (Window& each : windows)
            each.focused = false;
    }
    // The counter only goes up, so the id of a closed window isn't given out again here.
    windows.push_back(Window{.id = nextId++, .appId = appId, .pid = pid, .focused = focused});
    sendEvent("WindowOpenedOrChanged", QJsonObject{{QStringLiteral("window"), describe(windows.back())}});
    return windows.back().id;
}

FakeNiri::WindowId FakeNiri::open(const QString& appId, std::optional<std::int32_t> pid)
{
    return add(appId, pid, false);
}

FakeNiri::WindowId FakeNiri::openFocused(const QString& appId, std::optional<std::int32_t> pid)
{
    return add(appId, pid, true);
}

void FakeNiri::rename(WindowId id, const QString& appId)
{
    Window& changed = window(id);
    changed.appId = appId;
    // The same event as for a new window: only the known id tells a client that this is a change.
    sendEvent("WindowOpenedOrChanged", QJsonObject{{QStringLiteral("window"), describe(changed)}});
}

void FakeNiri::focus(std::optional<WindowId> id)
{
    for (Window& each : windows)
        each.focused = each.id == id;
    sendEvent("WindowFocusChanged", QJsonObject{{QStringLiteral("id"), id ? QJsonValue(qint64(*id)) : QJsonValue()}});
}

void FakeNiri::close(WindowId id)
{
    // Called for its exception alone: an unknown id throws before anything is erased or sent.
    window(id);
    std::erase_if(windows, [id](const Window& each) { return each.id == id; });
    // If this window had the focus, none has it now and no focus event says so; the test calls
    // focus() for that.
    sendEvent("WindowClosed", QJsonObject{{QStringLiteral("id"), qint64(id)}});
}

// The reference holds only until a window is added or erased.
FakeNiri::Window& FakeNiri::window(WindowId id)
{
    const auto found = std::ranges::find(windows, id, &Window::id);
    if (found == windows.end())
        throw std::out_of_range("no such window in the fake niri");
    return *found;
}

QJsonObject FakeNiri::describe(const Window& window)
{
    // Every field niri gives, so that a reader taking the wrong one shows.
    const QJsonObject layout{
        {QStringLiteral("pos_in_scrolling_layout"), QJsonArray{1, 1}},
        {QStringLiteral("tile_size"), QJsonArray{1280.0, 720.0}},
        {QStringLiteral("window_size"), QJsonArray{1276, 716}},
        {QStringLiteral("tile_pos_in_workspace_view"), QJsonValue::Null},
        {QStringLiteral("window_offset_in_tile"), QJsonArray{2.0, 2.0}},
    };
    // An empty app id and an absent pid become null, not "" or 0. The focus timestamp is the same
    // for every window, so is_focused alone tells the focus.
    return QJsonObject{
        {QStringLiteral("id"), qint64(window.id)},
        {QStringLiteral("title"), QStringLiteral("a title")},
        {QStringLiteral("app_id"), window.appId.isEmpty() ? QJsonValue() : QJsonValue(window.appId)},
        {QStringLiteral("pid"), window.pid ? QJsonValue(*window.pid) : QJsonValue()},
        {QStringLiteral("workspace_id"), 1},
        {QStringLiteral("is_focused"), window.focused},
        {QStringLiteral("is_floating"), false},
        {QStringLiteral("is_urgent"), false},
        {QStringLiteral("layout"), layout},
        {QStringLiteral("focus_timestamp"),
         QJsonObject{{QStringLiteral("secs"), 12}, {QStringLiteral("nanos"), 500000000}}},
    };
}
