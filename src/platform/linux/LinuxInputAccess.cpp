#include "platform/linux/LinuxInputAccess.h"

#include "platform/linux/InputAccessCheck.h"

#include <QCoreApplication>
#include <QDesktopServices>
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
    const QString installed = QStringLiteral(BRISKO_HELPER_PATH);
    if (QFileInfo(installed).isExecutable())
        return installed;
    return QStringLiteral(BRISKO_SOURCE_DIR "/packaging/brisko-access-helper");
}
