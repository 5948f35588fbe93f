#include "platform/linux/compositor/HyprlandWindowList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <tuple>

namespace {

QRect frameOf(const QJsonObject& window)
{
    const QJsonArray at = window.value(QStringLiteral("at")).toArray();
    const QJsonArray size = window.value(QStringLiteral("size")).toArray();
    return {at.at(0).toInt(), at.at(1).toInt(), size.at(0).toInt(), size.at(1).toInt()};
}

QString workspaceName(const QJsonValue& workspace)
{
    return workspace.toObject().value(QStringLiteral("name")).toString();
}

// Hyprland names a special workspace (a scratchpad shown over a monitor's own)
// "special" or "special:NAME".
bool isSpecial(const QString& workspace)
{
    return workspace.startsWith(QStringLiteral("special"));
}

// A boolean in older Hyprlands, the fullscreen mode (0 for none) since.
bool isSet(const QJsonValue& value)
{
    return value.isBool() ? value.toBool() : value.toInt() != 0;
}

} // namespace

QByteArray HyprlandWindowList::addressKey(QByteArrayView address)
{
    if (address.startsWith("0x"))
        address = address.sliced(2);
    return address.toByteArray().toLower();
}

void HyprlandWindowList::takeClients(const QByteArray& json, std::uint64_t askedAt)
{
    const QJsonDocument listing = QJsonDocument::fromJson(json);
    if (!listing.isArray())
        return;
    QHash<QByteArray, Window> listed;
    QList<QByteArray> order;
    for (const QJsonValue& each : listing.array()) {
        const QJsonObject window = each.toObject();
        const QByteArray address = addressKey(window.value(QStringLiteral("address")).toString().toLatin1());
        // Closed after the question was asked: the event knows better.
        if (address.isEmpty() || closedAt.value(address, 0) > askedAt)
            continue;
        const qint64 pid = window.value(QStringLiteral("pid")).toInteger();
        listed.insert(address, Window{
            .windowClass = window.value(QStringLiteral("class")).toString(),
            .pid = pid > 0 ? static_cast<std::uint32_t>(pid) : 0,
            .frame = frameOf(window),
            .workspace = workspaceName(window.value(QStringLiteral("workspace"))),
            .floating = window.value(QStringLiteral("floating")).toBool(),
            .fullscreen = isSet(window.value(QStringLiteral("fullscreen"))),
            .overFullscreen = window.value(QStringLiteral("allowedOverFullscreen")).toBool(),
            .pinned = window.value(QStringLiteral("pinned")).toBool(),
            .shown = window.value(QStringLiteral("mapped")).toBool(true) && !window.value(QStringLiteral("hidden")).toBool(),
        });
        order.append(address);
    }
    // Opened after the question was asked: not in this answer yet.
    for (const QByteArray& address : std::as_const(stacking)) {
        if (!listed.contains(address) && announcedAt.value(address, 0) > askedAt) {
            listed.insert(address, windows.value(address));
            order.append(address);
        }
    }
    windows = std::move(listed);
    stacking = std::move(order);
    // What the events said up to this answer is in it now.
    erase_if(closedAt, [askedAt](auto entry) { return entry.value() <= askedAt; });
    erase_if(announcedAt, [askedAt](auto entry) { return entry.value() <= askedAt; });
}

void HyprlandWindowList::takeMonitors(const QByteArray& json)
{
    const QJsonDocument listing = QJsonDocument::fromJson(json);
    if (!listing.isArray())
        return;
    shownWorkspaces.clear();
    for (const QJsonValue& each : listing.array()) {
        const QJsonObject monitor = each.toObject();
        // The special one's name is empty while the monitor shows none.
        for (const QString& shown : {workspaceName(monitor.value(QStringLiteral("activeWorkspace"))),
                                     workspaceName(monitor.value(QStringLiteral("specialWorkspace")))}) {
            if (!shown.isEmpty())
                shownWorkspaces.insert(shown);
        }
    }
}

void HyprlandWindowList::takeLayers(const QByteArray& json)
{
    const QJsonDocument listing = QJsonDocument::fromJson(json);
    if (!listing.isObject())
        return;
    panels.clear();
    overlays.clear();
    // Levels 0 and 1 (background, bottom) are under the windows.
    for (const QJsonValue& monitor : listing.object()) {
        const QJsonObject levels = monitor.toObject().value(QStringLiteral("levels")).toObject();
        for (const auto& [level, into] : {std::pair{QStringLiteral("2"), &panels}, {QStringLiteral("3"), &overlays}}) {
            for (const QJsonValue& each : levels.value(level).toArray()) {
                const QJsonObject layer = each.toObject();
                into->append(QRect(layer.value(QStringLiteral("x")).toInt(), layer.value(QStringLiteral("y")).toInt(),
                                   layer.value(QStringLiteral("w")).toInt(), layer.value(QStringLiteral("h")).toInt()));
            }
        }
    }
}

void HyprlandWindowList::opened(const QByteArray& address, const QString& windowClass)
{
    ++changes;
    closedAt.remove(address);
    announcedAt.insert(address, changes);
    if (windows.contains(address))
        return;
    // Where it is and whose it is come with the next listing.
    windows.insert(address, Window{.windowClass = windowClass, .shown = false});
    stacking.append(address);
}

void HyprlandWindowList::closed(const QByteArray& address)
{
    ++changes;
    announcedAt.remove(address);
    closedAt.insert(address, changes);
    windows.remove(address);
    stacking.removeOne(address);
}

void HyprlandWindowList::forget()
{
    *this = {};
}

const HyprlandWindowList::Window* HyprlandWindowList::find(const QByteArray& address) const
{
    const auto found = windows.constFind(address);
    return found == windows.constEnd() ? nullptr : &*found;
}

std::uint32_t HyprlandWindowList::processAt(QPoint point) const
{
    for (const QRect& overlay : overlays) {
        if (overlay.contains(point))
            return 0;
    }
    // Hyprland draws a shown special workspace over the monitor's own; on a
    // workspace, a fullscreen window over the others and a window raised over
    // it above that, floating (and pinned) windows over tiled ones, and among
    // equals the later one in the stack on top.
    const Window* top = nullptr;
    std::tuple<bool, int, qsizetype> topRank{};
    for (qsizetype index = 0; index < stacking.size(); ++index) {
        const Window& window = *windows.constFind(stacking[index]);
        if (!window.shown || !window.frame.contains(point)
            || !(window.pinned || shownWorkspaces.contains(window.workspace)))
            continue;
        // Hyprland marks every window it raised as allowed over a
        // fullscreen one; only a floating one can stand there.
        const bool floating = window.floating || window.pinned;
        const int layer = floating && window.overFullscreen ? 3 : window.fullscreen ? 2 : floating ? 1 : 0;
        const std::tuple rank{isSpecial(window.workspace), layer, index};
        if (!top || rank > topRank) {
            top = &window;
            topRank = rank;
        }
    }
    // A panel is over the windows, but under a fullscreen one.
    if (!top || !top->fullscreen) {
        for (const QRect& panel : panels) {
            if (panel.contains(point))
                return 0;
        }
    }
    return top ? top->pid : 0;
}
