#include "platform/linux/compositor/HyprlandSocketFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

const QByteArray activeWindowEvent = QByteArrayLiteral("activewindow>>");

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
{
    retryTimer.setInterval(retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, &HyprlandSocketFocusSource::connectEvents);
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
    for (QLocalSocket* asking : findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly))
        asking->disconnect(this);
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
    // The event socket tells changes only: what has the focus now is asked.
    ++latestChange;
    askActiveWindow(std::nullopt);
}

void HyprlandSocketFocusSource::goneAway()
{
    // A line cut off by the close never ends; the next connection starts clean.
    events.readAll();
    // Answers still on their way belong to a Hyprland that is gone.
    ++latestChange;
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

void HyprlandSocketFocusSource::handleLine(const QByteArray& line)
{
    // "activewindowv2>>ADDRESS" and the other events are of no use here.
    if (!line.startsWith(activeWindowEvent))
        return;
    const QByteArray data = line.sliced(activeWindowEvent.size());
    ++latestChange;
    if (data == ",") {
        report(std::nullopt);
        return;
    }
    // A class cannot hold a comma; the title after it can.
    const qsizetype comma = data.indexOf(',');
    askActiveWindow(QString::fromUtf8(comma < 0 ? data : data.first(comma)));
}

void HyprlandSocketFocusSource::askActiveWindow(std::optional<QString> announced)
{
    // Hyprland answers on a connection of its own and then closes it; the
    // answer is read when it comes, so the main thread never waits for it.
    const std::uint64_t question = latestChange;
    auto* asking = new QLocalSocket(this);
    const auto finish = [this, asking, question, announced](const QByteArray& answer) {
        QObject::disconnect(asking, nullptr, this, nullptr);
        asking->deleteLater();
        answered(question, announced, answer);
    };
    connect(asking, &QLocalSocket::connected, this, [asking] { asking->write("j/activewindow"); });
    connect(asking, &QLocalSocket::disconnected, this, [asking, finish] { finish(asking->readAll()); });
    connect(asking, &QLocalSocket::errorOccurred, this, [finish](QLocalSocket::LocalSocketError error) {
        // Hyprland closing the connection is how an answer ends.
        if (error != QLocalSocket::PeerClosedError)
            finish({});
    });
    asking->connectToServer(folder + QStringLiteral("/.socket.sock"));
}

void HyprlandSocketFocusSource::answered(std::uint64_t question, const std::optional<QString>& announced,
                                   const QByteArray& json)
{
    if (question != latestChange)
        return; // the focus moved again meanwhile; the newer question's answer decides
    // "{}" when no window has the focus.
    const QJsonObject window = QJsonDocument::fromJson(json).object();
    const QString answeredClass = window.value(QStringLiteral("class")).toString();
    const qint64 answeredPid = window.value(QStringLiteral("pid")).toInteger();
    const std::uint32_t pid = answeredPid > 0 ? static_cast<std::uint32_t>(answeredPid) : 0;
    if (!announced) {
        if (json.isEmpty())
            qCWarning(lcCompositor) << "Brisko: Hyprland did not say which window has the focus";
        report(window.contains(QStringLiteral("class"))
                   ? std::optional<CompositorWindow>(CompositorWindow{.appId = answeredClass.toStdString(), .pid = pid})
                   : std::nullopt);
        return;
    }
    // The answer describes the focus when it was asked for; if that is
    // already another window (its event not yet read), its process is not
    // this window's.
    report(CompositorWindow{.appId = announced->toStdString(), .pid = answeredClass == *announced ? pid : 0});
}

void HyprlandSocketFocusSource::report(const std::optional<CompositorWindow>& window)
{
    if (listener.focused)
        listener.focused(window);
}
