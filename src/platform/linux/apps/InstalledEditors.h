#pragma once

#include "engine/HostAppSet.h"

#include <QStringList>

// Which editors are installed here, as the desktop's application menu knows
// them: an editor counts when one of its desktop entries is in the
// `applications` folder of a data folder (a package's, a Flatpak's export, the
// user's own). An AppImage that nothing integrated has no entry, so it does
// not count; it is scrubbed all the same.
namespace InstalledEditors {

// $XDG_DATA_HOME and $XDG_DATA_DIRS, then the Flatpak export folders, which a
// session started without Flatpak's profile script leaves out.
QStringList dataFolders();

HostAppSet find(const QStringList& dataFolders);

} // namespace InstalledEditors
