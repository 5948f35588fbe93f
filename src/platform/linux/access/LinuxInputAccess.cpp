#include "platform/linux/access/LinuxInputAccess.h"

#include "platform/linux/access/InputAccessCheck.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

LinuxInputAccess::LinuxInputAccess(QString helperPath, std::function<QUrl()> accessGuide)
    : helper(std::move(helperPath))
    , guide(std::move(accessGuide))
{
}

bool LinuxInputAccess::isTrusted()
{
    return InputAccessCheck::isTrusted();
}

void LinuxInputAccess::requestAccess()
{
    // pkexec asks for the password with the desktop's own dialog; the grant is
    // picked up by the controller's next check.
    QProcess::startDetached(QStringLiteral("pkexec"), {helper, QStringLiteral("install")});
}

void LinuxInputAccess::openAccessSettings()
{
    if (const QUrl url = guide(); url.isValid())
        QDesktopServices::openUrl(url);
}

QString LinuxInputAccess::findHelper()
{
    return helperFor(QCoreApplication::applicationDirPath());
}

QString LinuxInputAccess::helperFor(const QString& programDir)
{
    // The helper runs as root, and the build tree belongs to whoever built
    // Brisko: an installed program must never reach for it, even when its own
    // helper is missing. Only a program still inside its build tree is a
    // developer's, running against the checkout it was built from.
    const QString buildTree = QFileInfo(QStringLiteral(BRISKO_BUILD_DIR)).canonicalFilePath();
    const QString program = QDir::cleanPath(programDir);
    if (!buildTree.isEmpty() && (program == buildTree || program.startsWith(buildTree + u'/')))
        return QStringLiteral(BRISKO_BUILD_DIR "/packaging/brisko-access-helper");
    return QStringLiteral(BRISKO_HELPER_PATH);
}
