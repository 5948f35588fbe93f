#include "platform/linux/apps/InstalledEditors.h"

#include "platform/linux/apps/LinuxEditors.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList InstalledEditors::dataFolders()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& flatpak :
         {QDir::homePath() + QStringLiteral("/.local/share/flatpak/exports/share"),
          QStringLiteral("/var/lib/flatpak/exports/share")}) {
        if (!folders.contains(flatpak))
            folders.append(flatpak);
    }
    return folders;
}

HostAppSet InstalledEditors::find(const QStringList& dataFolders)
{
    HostAppSet installed;
    for (const LinuxEditor& editor : linuxEditors()) {
        for (const QString& folder : dataFolders) {
            for (std::string_view desktopId : editor.desktopIds) {
                const QString entry = folder + QStringLiteral("/applications/")
                    + QString::fromLatin1(desktopId.data(), static_cast<qsizetype>(desktopId.size()));
                if (QFileInfo(entry).isFile())
                    installed.insert(editor.app);
            }
        }
    }
    return installed;
}
