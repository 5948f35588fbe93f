#include "ui/Docs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

std::optional<QString> Docs::folder()
{
    const QString program = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(program + QStringLiteral("/../share/brisko/Docs"));
    if (QFileInfo(installed).isDir())
        return installed;
#ifdef BRISKO_SOURCE_DOCS
    return QStringLiteral(BRISKO_SOURCE_DOCS);
#else
    return installed;
#endif
}

std::optional<QString> Docs::find(const QString& suffix, const std::optional<QString>& folder)
{
    if (!folder)
        return std::nullopt;
    const QDir dir(*folder);
    if (!dir.exists() || !QFileInfo(*folder).isReadable())
        return std::nullopt;
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Code points, not UTF-16 units, of the composed forms.
        const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
        const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
    for (const QString& name : names) {
        if (name.endsWith(suffix, Qt::CaseSensitive))
            return dir.filePath(name);
    }
    return std::nullopt;
}
