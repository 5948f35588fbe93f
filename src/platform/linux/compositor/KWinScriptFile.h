#pragma once

#include <QString>

#include <optional>

// The KWin script that reports the focused window, and the process whose
// window is under the pointer, to Brisko's CompositorFocusReceiver. KWin
// loads scripts only from files, so it is written to Brisko's private runtime
// folder ($XDG_RUNTIME_DIR/brisko, 0700; the file 0600): no other user can
// read or swap it before KWin reads it.
namespace KWinScriptFile {

// The file's path, or nothing when it cannot be written (logged).
std::optional<QString> writePrivateCopy();

} // namespace KWinScriptFile
