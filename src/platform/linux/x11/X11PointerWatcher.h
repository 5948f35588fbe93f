#pragma once

#include "platform/linux/input/PointerWindow.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

// Follows the top-level client window under the pointer on the X display (X11,
// or XWayland), on a thread and connection of its own, so that neither the tap
// thread nor the main thread ever waits for the server: the pointer's device
// motion (XInput 2 raw motion on the root), the pointer entering or leaving a
// top-level window however it was moved (a warp included), and top-level
// windows mapping, moving or restacking (the root's substructure) make it
// look again, and each answer is published in a PointerWindow.
//
// A lookup that takes longer than slowLookup marks the answer pending until it
// comes; one that takes longer than giveUpAfter is tried again. While the
// display cannot be reached the answer is unknown, and the watcher connects
// again every reconnectInterval (a display that is not there yet at start
// included). Without XInput 2 the pointer cannot be followed, and the answer
// stays unknown.
//
// Threading: made and destroyed on any one thread; the watcher's own thread
// does everything else.
struct PointerWatcherControl;

class X11PointerWatcher {
public:
    static constexpr std::chrono::milliseconds slowLookup{20};
    static constexpr std::chrono::milliseconds giveUpAfter{1000};
    static constexpr std::chrono::milliseconds reconnectInterval{2000};

    // `display` as in $DISPLAY; empty: $DISPLAY itself.
    explicit X11PointerWatcher(std::string display = {});
    ~X11PointerWatcher();
    X11PointerWatcher(const X11PointerWatcher&) = delete;
    X11PointerWatcher& operator=(const X11PointerWatcher&) = delete;

    std::shared_ptr<const PointerWindow> window() const { return answer; }

private:
    const std::shared_ptr<PointerWindow> answer = std::make_shared<PointerWindow>();
    const std::shared_ptr<PointerWatcherControl> control;
    std::thread thread;
};
