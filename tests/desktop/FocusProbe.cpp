// Brisko's compositor focus source for one compositor, alone: owns Brisko's name
// on the session bus as Brisko does, and prints what the source hears, one line
// each, after the milliseconds since the probe started:
//   1234 live yes|no
//   1234 focus APP_ID|INSTANCE|SANDBOX_ID|PID
//   1234 focus none
//   1234 pointer PID      (0: over no client's window)
// The compositor end-to-end tests read these lines.
//   focus_probe kwin|gnome-shell

#include "platform/linux/compositor/GnomeShellExtensionFocusSource.h"
#include "platform/linux/compositor/KWinScriptFocusSource.h"
#include "platform/linux/session/SessionBusInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<CompositorFocusSource> source;
    if (argc == 2 && std::strcmp(argv[1], "kwin") == 0)
        source = std::make_unique<KWinScriptFocusSource>();
    else if (argc == 2 && std::strcmp(argv[1], "gnome-shell") == 0)
        source = std::make_unique<GnomeShellExtensionFocusSource>();
    else
        return 2;

    QElapsedTimer clock;
    clock.start();
    const auto print = [&clock](const std::string& what) {
        std::printf("%lld %s\n", static_cast<long long>(clock.elapsed()), what.c_str());
        std::fflush(stdout);
    };
    source->start({
        .focused =
            [print](const std::optional<CompositorWindow>& window) {
                if (!window)
                    print("focus none");
                else
                    print("focus " + window->appId + "|" + window->instance + "|" + window->sandboxId + "|"
                          + std::to_string(window->pid));
            },
        .liveChanged = [print](bool live) { print(live ? "live yes" : "live no"); },
        .pointerOver = [print](std::uint32_t process) { print("pointer " + std::to_string(process)); },
    });
    // Brisko's name last, as in Brisko: whoever sees it can reach the focus object.
    SessionBusInstance instance;
    if (!instance.claim())
        return 1;
    return app.exec();
}
