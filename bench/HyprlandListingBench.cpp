// What following Hyprland's cursor costs Brisko's main thread: a listing of
// the windows taken in (asked for with every tenth cursor question, and as
// the cursor moves), the window under a point found, and one cursor question
// (in a batch with the listing of 20 windows) asked and answered over a local
// socket, the fake's side counted too: an upper bound.
#include "FakeHyprland.h"

#include "platform/linux/compositor/HyprlandRequests.h"
#include "platform/linux/compositor/HyprlandWindowList.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A busy desktop: windows tiled two by two on four workspaces, a few floating.
QList<FakeHyprland::Window> desktop(int count)
{
    QList<FakeHyprland::Window> windows;
    for (int index = 0; index < count; ++index) {
        windows.append(FakeHyprland::Window{
            .windowClass = QStringLiteral("org.example.App%1").arg(index),
            .pid = static_cast<std::uint32_t>(1000 + index),
            .address = QByteArray::number(0x55d1c0a8e000 + 0x1000 * index, 16),
            .frame = QRect((index % 2) * 640, 0, 640, 720),
            .workspace = 1 + index % 4,
            .floating = index % 5 == 0,
        });
    }
    return windows;
}

void listingTaken(benchmark::State& state)
{
    const QByteArray json = FakeHyprland::clientsJson(desktop(static_cast<int>(state.range(0))));
    HyprlandWindowList list;
    for (auto _ : state)
        list.takeClients(json, list.stamp());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * json.size());
}
BENCHMARK(listingTaken)->Arg(5)->Arg(20)->Arg(60);

void windowAtPoint(benchmark::State& state)
{
    HyprlandWindowList list;
    list.takeClients(FakeHyprland::clientsJson(desktop(static_cast<int>(state.range(0)))), 0);
    list.takeMonitors(FakeHyprland::monitorsJson({FakeHyprland::Monitor{}}));
    list.takeLayers(FakeHyprland::layersJson({}));
    for (auto _ : state)
        benchmark::DoNotOptimize(list.processAt({900, 300}));
}
BENCHMARK(windowAtPoint)->Arg(5)->Arg(20)->Arg(60);

void cursorQuestion(benchmark::State& state)
{
    QTemporaryDir folder;
    FakeHyprland hyprland(folder.path());
    if (!hyprland.start()) {
        state.SkipWithError("the fake's sockets did not open");
        return;
    }
    for (const FakeHyprland::Window& window : desktop(20))
        hyprland.open(window);
    QEventLoop loop;
    HyprlandRequests requests(
        folder.path() + QStringLiteral("/.socket.sock"), [] { return std::uint64_t{0}; },
        [&loop](const QByteArray&, const QByteArray&, std::uint64_t) { loop.quit(); });
    for (auto _ : state) {
        requests.ask("[[BATCH]]j/cursorpos;j/clients");
        loop.exec();
    }
}
BENCHMARK(cursorQuestion)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
