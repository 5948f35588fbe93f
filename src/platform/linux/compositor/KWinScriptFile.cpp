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
constexpr char script[] = R"js(// Written by Brisko: reports the window with the keyboard focus to it.
(function () {
    function report(window) {
        if (!window) {
            callDBus("org.brisko.Brisko", "/org/brisko/Brisko/Focus", "org.brisko.Brisko.Focus",
                     "NothingActivated");
            return;
        }
        callDBus("org.brisko.Brisko", "/org/brisko/Brisko/Focus", "org.brisko.Brisko.Focus",
                 "WindowActivated", String(window.resourceClass), String(window.resourceName), "",
                 window.pid | 0);
    }
    if (workspace.windowActivated) {
        workspace.windowActivated.connect(report);
        report(workspace.activeWindow);
    } else {
        workspace.clientActivated.connect(report);
        report(workspace.activeClient);
    }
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
