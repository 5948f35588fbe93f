#pragma once

#include <QSettings>

// How the settings file holds flags and speeds. A value a person mistyped reads
// as the key's default instead of switching scrubbing off, and is left in the
// file as it stands.
namespace SettingsValues {

// "true" or "false" (also "1" or "0"), any letter case.
bool readFlag(const QSettings& settings, const QString& key, bool fallback);
// A finite decimal number; out-of-range speeds are read unchanged.
double readSpeed(const QSettings& settings, const QString& key, double fallback);

void writeFlag(QSettings& settings, const QString& key, bool value);
// Written with enough digits to read back the very same double.
void writeSpeed(QSettings& settings, const QString& key, double value);

} // namespace SettingsValues
