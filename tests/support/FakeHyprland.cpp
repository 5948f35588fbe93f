#include "FakeHyprland.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace {

// As Hyprland names them: a special workspace (a negative id) "special:NAME",
// none at all (0) by an empty name.
QJsonObject workspace(std::int64_t id)
{
    const QString name = id == 0 ? QString()
        : id < 0                  ? QStringLiteral("special:scratch%1").arg(-id)
                                  : QString::number(id);
    return {{QStringLiteral("id"), static_cast<qint64>(id)}, {QStringLiteral("name"), name}};
}

QJsonObject describe(const FakeHyprland::Window& window)
{
    // As Hyprland 0.57 gives them, with the fields a reader might mistake
    // for the ones it wants.
    return QJsonObject{
        {QStringLiteral("address"), QStringLiteral("0x") + QString::fromLatin1(window.address)},
        {QStringLiteral("mapped"), true},
        {QStringLiteral("hidden"), false},
        {QStringLiteral("visible"), true},
        {QStringLiteral("at"), QJsonArray{window.frame.x(), window.frame.y()}},
        {QStringLiteral("size"), QJsonArray{window.frame.width(), window.frame.height()}},
        {QStringLiteral("workspace"), workspace(window.workspace)},
        {QStringLiteral("floating"), window.floating},
        {QStringLiteral("monitor"), 0},
        {QStringLiteral("class"), window.windowClass},
        {QStringLiteral("title"), QStringLiteral("a title, with a comma")},
        {QStringLiteral("initialClass"), window.windowClass},
        {QStringLiteral("initialTitle"), QStringLiteral("first title")},
        {QStringLiteral("pid"), static_cast<qint64>(window.pid)},
        {QStringLiteral("xwayland"), false},
        {QStringLiteral("pinned"), window.pinned},
        {QStringLiteral("fullscreen"), window.fullscreen ? 2 : 0},
        {QStringLiteral("fullscreenClient"), 0},
        {QStringLiteral("allowedOverFullscreen"), window.raised},
        {QStringLiteral("swallowing"), QStringLiteral("0x0")},
        {QStringLiteral("focusHistoryID"), 0},
        {QStringLiteral("stableId"), QStringLiteral("1a")},
    };
}

const QByteArray batchToken = QByteArrayLiteral("[[BATCH]]");

} // namespace

FakeHyprland::FakeHyprland(QString socketFolder)
    : folder(std::move(socketFolder))
{
    connect(&events, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* listener = events.nextPendingConnection()) {
            listeners.append(listener);
            connect(listener, &QLocalSocket::disconnected, this, [this, listener] {
                listeners.removeOne(listener);
                listener->deleteLater();
            });
        }
    });
    connect(&requests, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* asker = requests.nextPendingConnection())
            connect(asker, &QLocalSocket::readyRead, this, [this, asker] { question(asker); });
    });
}

FakeHyprland::~FakeHyprland()
{
    stop();
}

bool FakeHyprland::start()
{
    const QString eventPath = folder + QStringLiteral("/.socket2.sock");
    const QString requestPath = folder + QStringLiteral("/.socket.sock");
    QLocalServer::removeServer(eventPath);
    QLocalServer::removeServer(requestPath);
    return events.listen(eventPath) && requests.listen(requestPath);
}

void FakeHyprland::stop()
{
    events.close();
    requests.close();
    QList<QLocalSocket*> open = std::exchange(listeners, {});
    for (const Question& waiting : std::exchange(held, {}))
        open.append(waiting.asker);
    for (QLocalSocket* socket : open) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void FakeHyprland::open(const Window& window)
{
    windows.append(window);
    send("openwindow>>" + window.address + "," + QByteArray::number(window.workspace) + ","
         + window.windowClass.toUtf8() + ",a title, with a comma\n");
}

void FakeHyprland::focus(const std::optional<Window>& window)
{
    active = window ? std::optional(window->address) : std::nullopt;
    send(window ? "activewindow>>" + window->windowClass.toUtf8() + ",a title, with a comma\nactivewindowv2>>"
                      + window->address + "\n"
                : QByteArrayLiteral("activewindow>>,\nactivewindowv2>>\n"));
}

void FakeHyprland::close(const Window& window)
{
    windows.removeIf([&](const Window& each) { return each.address == window.address; });
    if (active == window.address)
        active.reset();
    send("closewindow>>" + window.address + "\n");
}

void FakeHyprland::place(const Window& window)
{
    for (Window& each : windows) {
        if (each.address == window.address)
            each = window;
    }
}

void FakeHyprland::send(const QByteArray& bytes)
{
    for (QLocalSocket* listener : std::as_const(listeners)) {
        listener->write(bytes);
        listener->flush();
    }
}

void FakeHyprland::question(QLocalSocket* asker)
{
    const Question asking{asker, asker->readAll()};
    if (asking.request.startsWith(batchToken))
        asked.append(asking.request.sliced(batchToken.size()).split(';'));
    else
        asked.append(asking.request);
    if (hangingUp.removeOne(asking.request))
        asker->disconnectFromServer();
    else if (holding)
        held.append(asking);
    else
        reply(asking);
}

void FakeHyprland::releaseAnswers()
{
    holding = false;
    while (!held.isEmpty())
        reply(held.takeFirst());
}

void FakeHyprland::reply(const Question& question)
{
    question.asker->write(answerTo(question.request));
    question.asker->disconnectFromServer();
}

QByteArray FakeHyprland::answerTo(const QByteArray& request) const
{
    // Answered one after another, from one moment, joined as Hyprland does.
    if (request.startsWith(batchToken)) {
        QByteArrayList answers;
        for (const QByteArray& each : request.sliced(batchToken.size()).split(';'))
            answers.append(answerTo(each.trimmed()));
        return answers.join("\n\n\n");
    }
    if (request == "j/clients")
        return clientsJson(windows);
    if (request == "j/monitors")
        return monitorsJson(monitors);
    if (request == "j/layers")
        return layersJson(layers);
    if (request == "j/cursorpos")
        return QJsonDocument(QJsonObject{{QStringLiteral("x"), cursor.x()}, {QStringLiteral("y"), cursor.y()}}).toJson();
    if (request == "j/activewindow") {
        const auto focused = std::ranges::find(windows, active, [](const Window& window) { return std::optional(window.address); });
        return focused == windows.end() ? QByteArrayLiteral("{}") : QJsonDocument(describe(*focused)).toJson();
    }
    return QByteArrayLiteral("unknown request");
}

QByteArray FakeHyprland::clientsJson(const QList<Window>& windows)
{
    QJsonArray listing;
    for (const Window& window : windows)
        listing.append(describe(window));
    return QJsonDocument(listing).toJson();
}

QByteArray FakeHyprland::monitorsJson(const QList<Monitor>& monitors)
{
    QJsonArray listing;
    for (qsizetype index = 0; index < monitors.size(); ++index) {
        listing.append(QJsonObject{
            {QStringLiteral("id"), index},
            {QStringLiteral("name"), QStringLiteral("HEADLESS-%1").arg(index + 1)},
            {QStringLiteral("activeWorkspace"), workspace(monitors[index].activeWorkspace)},
            {QStringLiteral("specialWorkspace"), workspace(monitors[index].specialWorkspace)},
        });
    }
    return QJsonDocument(listing).toJson();
}

QByteArray FakeHyprland::layersJson(const QList<Layer>& layers)
{
    QJsonObject levels;
    for (int level = 0; level < 4; ++level) {
        QJsonArray surfaces;
        for (const Layer& layer : layers) {
            if (layer.level == level)
                surfaces.append(QJsonObject{{QStringLiteral("x"), layer.frame.x()}, {QStringLiteral("y"), layer.frame.y()},
                                            {QStringLiteral("w"), layer.frame.width()},
                                            {QStringLiteral("h"), layer.frame.height()},
                                            {QStringLiteral("namespace"), QStringLiteral("waybar")}});
        }
        levels.insert(QString::number(level), surfaces);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("HEADLESS-1"), QJsonObject{{QStringLiteral("levels"), levels}}}}).toJson();
}
