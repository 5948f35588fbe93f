#include "platform/linux/compositor/KWinScriptFile.h"

#include "platform/linux/compositor/CompositorLog.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// KWin 5 calls a window a client (clientActivated, activeClient); KWin 6
// calls it a window. KWin sends a null window when nothing has the focus.
// callDBus passes a JavaScript string as a string and a number as whatever
// the engine holds it as: "| 0" makes the pid an int32, as Brisko takes it,
// whichever integer type the KWin at hand gives its windows' pid.
//
// The window under the pointer is looked for again on each of KWin's events
// that can change it (the cursor moved; a window came, went, moved, was
// raised, minimized; another desktop shown) and told only when its process
// changes. KWin 6 finds it itself (windowAt, by each window's input area);
// KWin 5 has no such call: the topmost shown window whose frame holds the
// cursor. A window being removed can still be in KWin's lists while it says
// so: it is passed over. The desktop and the panels are the shell's, no
// client's: 0.
constexpr char script[] = R"js(// Written by Brisko: reports the window with the keyboard focus, and the
// process whose window is under the pointer, to it.
(function () {
    var service = "org.brisko.Brisko", path = "/org/brisko/Brisko/Focus", face = "org.brisko.Brisko.Focus";
    function report(window) {
        if (!window) {
            callDBus(service, path, face, "NothingActivated");
            return;
        }
        callDBus(service, path, face, "WindowActivated", String(window.resourceClass), String(window.resourceName),
                 "", window.pid | 0);
    }

    function shownHere(window) {
        if (window.deleted || window.minimized || window.hidden)
            return false;
        if (!window.onAllDesktops && window.desktop != workspace.currentDesktop)
            return false;
        var activities = window.activities;
        return !activities || activities.length == 0 || activities.indexOf(workspace.currentActivity) >= 0;
    }
    function holds(rect, point) {
        return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y
            && point.y < rect.y + rect.height;
    }
    function windowAt(point, leaving) {
        if (workspace.windowAt) {
            var found = workspace.windowAt(point, 2);
            for (var i = 0; i < found.length; ++i) {
                if (found[i] !== leaving)
                    return found[i];
            }
            return null;
        }
        var top = null;
        var windows = workspace.clientList();
        for (var j = 0; j < windows.length; ++j) {
            var window = windows[j];
            if (window === leaving || !shownHere(window) || !holds(window.frameGeometry, point))
                continue;
            if (!top || window.stackingOrder > top.stackingOrder)
                top = window;
        }
        return top;
    }
    var pointerPid = -1;
    function findPointer(leaving) {
        var window = windowAt(workspace.cursorPos, leaving);
        var pid = !window || window.desktopWindow || window.dock ? 0 : window.pid | 0;
        if (pid == pointerPid)
            return;
        pointerPid = pid;
        callDBus(service, path, face, "PointerOver", pid);
    }
    function followWindow(window) {
        var again = function () { findPointer(null); };
        window.frameGeometryChanged.connect(again);
        window.stackingOrderChanged.connect(again);
        window.minimizedChanged.connect(again);
        findPointer(null);
    }
    function leftWindow(window) {
        findPointer(window);
    }

    var kwin6 = !!workspace.windowActivated;
    var activated = kwin6 ? workspace.windowActivated : workspace.clientActivated;
    activated.connect(report);
    report(kwin6 ? workspace.activeWindow : workspace.activeClient);

    var windows = kwin6 ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < windows.length; ++i)
        followWindow(windows[i]);
    (kwin6 ? workspace.windowAdded : workspace.clientAdded).connect(followWindow);
    (kwin6 ? workspace.windowRemoved : workspace.clientRemoved).connect(leftWindow);
    workspace.currentDesktopChanged.connect(function () { findPointer(null); });
    workspace.cursorPosChanged.connect(function () { findPointer(null); });
    findPointer(null);
})();
)js";

// Creates the folder 0700 or, if it is there, makes sure it is the user's own
// and nobody else's to enter.
bool makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcCompositor).noquote() << "Brisko: cannot create" << path << ":" << std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        qCWarning(lcCompositor).noquote() << "Brisko:" << path << "is not a folder of this user's own";
        return false;
    }
    if ((status.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        qCWarning(lcCompositor).noquote() << "Brisko: cannot make" << path << "private:" << std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> KWinScriptFile::writePrivateCopy()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return std::nullopt;
    const QString folder = runtime + QStringLiteral("/brisko");
    if (!makePrivateFolder(folder))
        return std::nullopt;
    const QString path = folder + QStringLiteral("/kwin-focus.js");
    // Made new each time, so the file is created with the owner's permissions
    // alone whatever an older one had.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(script, sizeof script - 1) != static_cast<qint64>(sizeof script - 1) || !file.flush()) {
        qCWarning(lcCompositor).noquote() << "Brisko: cannot write" << path << ":" << file.errorString();
        return std::nullopt;
    }
    return path;
}
