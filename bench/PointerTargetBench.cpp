// What a gesture's admission pays to know the window under the pointer (one
// read of what the watcher published), and how long the watcher takes to
// publish the new window after the pointer moves, on a real X server: the
// pointer moving between two framed clients, as on most desktops. Needs
// $DISPLAY:
//   tests/support/with-xvfb.sh build/bench/pointer_target_bench

#include "platform/linux/focus/FrontPointerTarget.h"
#include "platform/linux/x11/X11PointerWatcher.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A frame with a client inside at `x`, the client marked with WM_STATE; both
// belong to this process, so the answer is told apart by its window only:
// the window manager's frame is never the answer.
void arrangeFramedClient(xcb_connection_t* c, std::int16_t x)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "WM_STATE";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t wmState = atom->atom;
    std::free(atom);

    const xcb_window_t frame = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root, x, 0, 320, 240, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_window_t client = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, client, frame, 10, 30, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::uint32_t normalState[] = {1, XCB_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, wmState, wmState, 32, 2, normalState);
    xcb_map_window(c, client);
    xcb_map_window(c, frame);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

struct Desktop {
    Desktop()
        : connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection))
            return;
        arrangeFramedClient(connection, 0);
        arrangeFramedClient(connection, 400);
        usable = true;
    }
    void moveTo(std::int16_t x, std::int16_t y) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
        xcb_flush(connection);
    }

    // One connection for every run: an X server resets when its last client
    // leaves, and refuses newcomers while it does.
    xcb_connection_t* connection;
    bool usable = false;
};

Desktop& desktop()
{
    static Desktop shared;
    return shared;
}

void BM_AdmissionReadsThePointersWindow(benchmark::State& state)
{
    const auto compositor = std::make_shared<PointerWindow>();
    const auto display = std::make_shared<PointerWindow>();
    display->publish(::getpid());
    FrontPointerTarget target(compositor, display, std::make_shared<std::atomic<bool>>(true));
    for (auto _ : state) {
        std::int32_t pid = target.processUnderPointer();
        benchmark::DoNotOptimize(pid);
    }
}
BENCHMARK(BM_AdmissionReadsThePointersWindow);

// From the pointer crossing into another window (the bare root between the
// two frames and a client) to the watcher publishing it; the pointer rests
// between crossings, as before a gesture, so the watcher's own pacing of
// lookups during motion is not counted.
void BM_MotionToPublishedAnswer(benchmark::State& state)
{
    if (!desktop().usable) {
        state.SkipWithError("no X display ($DISPLAY)");
        return;
    }
    static X11PointerWatcher watcher;
    const std::shared_ptr<const PointerWindow> window = watcher.window();
    bool overClient = false;
    for (auto _ : state) {
        state.PauseTiming();
        ::usleep(10000);
        state.ResumeTiming();
        overClient = !overClient;
        const std::int32_t expected = overClient ? ::getpid() : 0;
        desktop().moveTo(overClient ? 160 : 360, 120);
        while (window->read().state != PointerWindow::State::known || window->read().process != expected)
            ;
    }
}
BENCHMARK(BM_MotionToPublishedAnswer)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
