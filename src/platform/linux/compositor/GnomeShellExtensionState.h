#pragma once

#include <QString>
#include <QVariantMap>

// What GNOME Shell says of Brisko's extension: the answer to
// org.gnome.Shell.Extensions.GetExtensionInfo, and the same dictionary in its
// ExtensionStateChanged signal. The shell gives an extension that does not
// list its major version in `shell-version` the state OUT_OF_DATE and never
// runs it; one that throws in enable() ERROR; one that is off INACTIVE (or
// INITIALIZED, when it was never on since the shell started); an unknown UUID
// an empty dictionary, and UNINSTALLED once removed.
namespace GnomeShellExtensionState {

// GNOME Shell 45 and later load extensions as ES modules only, earlier
// releases as legacy scripts only: Brisko has one extension of each format.
inline constexpr const char* modulesUuid = "brisko-focus@brisko.org";
inline constexpr const char* legacyUuid = "brisko-focus-legacy@brisko.org";
inline constexpr int firstModulesRelease = 45;

// The UUID of the extension the shell of this version ("48.7") can run.
QString uuidFor(const QString& shellVersion);

struct Reading {
    bool running = false;
    // When not running: why, and what to do, as the panel says it.
    QString whyNot;
};

Reading read(const QString& shellVersion, const QVariantMap& info);

// Why Brisko's extension said it stops (turned off), as the panel says it.
QString whyStopped(const QString& shellVersion);

} // namespace GnomeShellExtensionState
