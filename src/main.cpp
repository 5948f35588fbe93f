#include "platform/DesktopPlatform.h"
#include "selftest/SelfTest.h"
#include "ui/BriskoApp.h"

#include <QApplication>

#include <algorithm>
#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv, argv + argc);
    if (const auto status = SelfTest::runIfRequested(arguments, std::cout))
        return *status;

    if (!prepareDesktopPlatform(arguments))
        return 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisko"));
    QApplication::setOrganizationName(QStringLiteral("Brisko"));
    QApplication::setApplicationVersion(QStringLiteral(BRISKO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("brisko"));
    // The panel closing never ends the program; only "Quit" does.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::unique_ptr<DesktopPlatform> platform = createDesktopPlatform(BriskoApp::platformHooks());
    // A second launch has shown the first one's panel; that was all it was for.
    if (!platform->claimOnlyInstance())
        return 0;
    const bool atLogin = std::find(arguments.begin() + 1, arguments.end(), LoginItem::launchArgument) != arguments.end();
    BriskoApp brisko(*platform, atLogin ? BriskoApp::Start::atLogin : BriskoApp::Start::byUser);
    return QApplication::exec();
}
