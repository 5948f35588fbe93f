/*
 * Picks the extension UUID that fits a shell version and turns the shell's dictionary about that
 * extension into a Reading: running or not, and the sentence that explains why not. The helpers
 * unpack D-Bus values and build the wording; nothing is kept between calls, so the same input
 * gives the same result.
 */
#include "platform/linux/compositor/GnomeShellExtensionState.h"

#include <QDBusArgument>
#include <QStringList>
#include <QVariantList>

namespace {

// misc/extensionUtils.js's ExtensionState (ACTIVE and INACTIVE were ENABLED
// and DISABLED before GNOME 45: the same numbers).
enum State {
    active = 1,
    inactive = 2,
    error = 3,
    outOfDate = 4,
    downloading = 5,
    initialized = 6,
    deactivating = 7,
    activating = 8,
    uninstalled = 99,
};

// The shell packs its metadata's arrays as `av`; inside the dictionary's
// variant QtDBus leaves them marshalled.
QStringList strings(const QVariant& value)
{
    QVariantList items;
    // Still marshalled, the array has to be streamed out of the QDBusArgument; a value already
    // unpacked converts as a plain list.
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> items;
    else
        items = value.toList();
    QStringList texts;
    // An element may itself be wrapped in a variant, and toString() on the wrapper would not give
    // its text.
    for (const QVariant& item : items)
        texts.append(item.canConvert<QDBusVariant>() ? item.value<QDBusVariant>().variant().toString()
                                                     : item.toString());
    return texts;
}

QString major(const QString& version)
{
    // "48.7" gives "48"; a version without a dot comes back whole.
    return version.section(QLatin1Char('.'), 0, 0);
}

// "GNOME 45–49" for a list from 45 to 49, "GNOME 45" for one; GNOME Shell 43
// and 44 send no list.
QString releases(const QStringList& versions)
{
    if (versions.isEmpty())
        return QStringLiteral("another release");
    if (versions.size() == 1)
        return QStringLiteral("GNOME ") + versions.first();
    // Takes the first and last entries as they stand, without sorting, so the list has to come in
    // ascending order; a gap inside it does not show.
    return QStringLiteral("GNOME ") + versions.first() + QStringLiteral("–") + versions.last();
}

QString seesOnlyX11(const QString& why, const QString& todo)
{
    return why + QStringLiteral(", so Brisko sees only X11 windows (Resolve is one): ") + todo + QLatin1Char('.');
}

} // namespace

QString GnomeShellExtensionState::uuidFor(const QString& shellVersion)
{
    // "48.7" gives 48 and the modules UUID, "44.9" gives 44 and the legacy one. Text that is no
    // number, or an empty version, converts to 0 and so gets the legacy UUID too.
    return QString::fromLatin1(major(shellVersion).toInt() >= firstModulesRelease ? modulesUuid : legacyUuid);
}

QString GnomeShellExtensionState::whyStopped(const QString& shellVersion)
{
    return seesOnlyX11(QStringLiteral("Brisko's GNOME Shell extension is off"),
                       QStringLiteral("turn it on in the Extensions app, or with gnome-extensions enable ")
                           + uuidFor(shellVersion));
}

GnomeShellExtensionState::Reading GnomeShellExtensionState::read(const QString& shellVersion, const QVariantMap& info)
{
    if (info.isEmpty())
        return {false, seesOnlyX11(QStringLiteral("Brisko's GNOME Shell extension is not installed"),
                                   QStringLiteral("the manual says where it goes"))};
    // Read as a double, since numbers packed by the shell's JavaScript arrive that way. A missing
    // state becomes 0, which matches no case and ends in the default.
    const int state = static_cast<int>(info.value(QStringLiteral("state")).toDouble());
    switch (state) {
    case active:
        return {true, {}};
    case inactive:
    case initialized:
    case deactivating:
        return {false, whyStopped(shellVersion)};
    case outOfDate:
        // Both values go into one arg() call, so a percent sign within the first is not taken for
        // a placeholder.
        return {false, seesOnlyX11(QStringLiteral("GNOME Shell %1 turned Brisko's extension away as made for %2")
                                       .arg(major(shellVersion),
                                            releases(strings(info.value(QStringLiteral("shell-version"))))),
                                   QStringLiteral("a newer Brisko brings one for it"))};
    case error:
        return {false, seesOnlyX11(QStringLiteral("Brisko's GNOME Shell extension failed (%1)")
                                       .arg(info.value(QStringLiteral("error")).toString()),
                                   QStringLiteral("logging out and in again starts it anew"))};
    case downloading:
    // These states pass by themselves, so no reason is given; the next state signal brings the
    // outcome.
    case activating:
        return {false, {}};
    case uninstalled:
        return {false, seesOnlyX11(QStringLiteral("Brisko's GNOME Shell extension was removed"),
                                   QStringLiteral("the manual says where it goes"))};
    default:
        return {false, seesOnlyX11(QStringLiteral("GNOME Shell gives Brisko's extension the unknown state %1")
                                       .arg(state),
                                   QStringLiteral("the manual says how to check it"))};
    }
}
