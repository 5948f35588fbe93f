#include "controller/SettingsValues.h"

#include <cmath>

namespace {

// QSettings hands back INI values as text, or as a list when a value holds a
// comma; anything but plain text is not one of ours.
std::optional<QString> text(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().trimmed();
}

} // namespace

bool SettingsValues::readFlag(const QSettings& settings, const QString& key, bool fallback)
{
    const std::optional<QString> stored = text(settings, key);
    if (!stored)
        return fallback;
    if (stored->compare(u"true", Qt::CaseInsensitive) == 0 || *stored == u"1")
        return true;
    if (stored->compare(u"false", Qt::CaseInsensitive) == 0 || *stored == u"0")
        return false;
    return fallback;
}

double SettingsValues::readSpeed(const QSettings& settings, const QString& key, double fallback)
{
    const std::optional<QString> stored = text(settings, key);
    if (!stored)
        return fallback;
    bool ok = false;
    const double value = stored->toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

void SettingsValues::writeFlag(QSettings& settings, const QString& key, bool value)
{
    settings.setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SettingsValues::writeSpeed(QSettings& settings, const QString& key, double value)
{
    settings.setValue(key, QString::number(value, 'g', 17));
}
