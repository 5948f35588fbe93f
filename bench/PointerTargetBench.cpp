// The cost of one target-process lookup on a real X server: the pointer over a
// client inside a window manager's frame, as on most desktops. Needs $DISPLAY:
//   tests/support/with-xvfb.sh build/bench/pointer_target_bench

#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11PointerTarget.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// A frame with a client inside, the client marked with WM_STATE, and the
// pointer over the client.
void arrangeFramedClient(xcb_connection_t* c)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "WM_STATE";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t wmState = atom->atom;
    std::free(atom);

    const xcb_window_t frame = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root, 0, 0, 320, 240, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_window_t client = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, client, frame, 10, 30, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::uint32_t normalState[] = {1, XCB_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, wmState, wmState, 32, 2, normalState);
    xcb_map_window(c, client);
    xcb_map_window(c, frame);
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, 150, 120);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void BM_ProcessUnderPointer(benchmark::State& state)
{
    // One connection for every run: an X server resets when its last client
    // leaves, and refuses newcomers while it does.
    static X11Connection display;
    if (!display.isConnected()) {
        state.SkipWithError("no X display ($DISPLAY)");
        return;
    }
    static bool arranged = (arrangeFramedClient(display.get()), true);
    static X11PointerTarget target(display);
    std::int64_t unknown = 0;
    for (auto _ : state) {
        std::int32_t pid = target.processUnderPointer();
        benchmark::DoNotOptimize(pid);
        unknown += pid == 0;
    }
    state.counters["unknown"] = benchmark::Counter(static_cast<double>(unknown), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(arranged);
}
BENCHMARK(BM_ProcessUnderPointer)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The display connection is a QObject with a socket notifier.
    const QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
