#pragma once

#include <QString>

// Launch at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/brisko.desktop. The desktop keeps the
// registration; nothing is cached here.
//
// Threading: main thread only; the calls are synchronous.
namespace LoginItem {

// Registers (true) or removes (false) the entry for this program. A failure
// writes "Brisko: login item change failed: " and the reason to the log and
// nothing else.
void set(bool on);
// On exactly when the entry exists, is Brisko's and is not Hidden=true.
bool isEnabled();

QString entryPath();
// The entry's text for a program at `program`.
QString desktopEntry(const QString& program);
// `program` as an Exec value: quoted and escaped by the Desktop Entry rules.
QString execValue(const QString& program);

} // namespace LoginItem
