#pragma once

#include "tap/FrameKey.h"

#include <cstdint>
#include <memory>
#include <string_view>

// The tap worker's whole view of the operating system. A backend (evdev/uinput
// on Linux, a Quartz event tap on macOS, a scripted fake in tests) implements
// it; the worker owns every policy decision and the backend only the mechanism.
// Standard library only, so the worker links nothing of any platform.

// An event as the backend delivers it to the callback. Opaque to the worker: it
// only passes it back to the services below.
struct TapEvent;

enum class TapEventType : std::uint8_t {
    scrollWheel,            // a scroll event: the only kind the worker looks into
    tapDisabledByTimeout,   // the system switched the tap off: it answered too slowly
    tapDisabledByUserInput, // the system switched the tap off for the user
    other,                  // anything else reaching the callback: delivered unchanged
};

// Runs on the tap thread for every event the tap sees. Returns the event to
// deliver (possibly changed) or nullptr to drop its scrolling. For a Linux
// frame, dropping removes its wheel codes; other events of the frame still go.
using TapCallback = TapEvent* (*)(TapEventType type, TapEvent* event, void* userData);

// A tap made by createTap. Shared between the tap thread, which made it, and
// the main thread, which enables, queries and invalidates it; each call is safe
// from either thread.
class EventTap {
public:
    virtual ~EventTap() = default;

    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Ends the tap for good: no event reaches the callback after the call in
    // progress (if any) returns.
    virtual void invalidate() = 0;
};

// The loop of the thread that attached a tap. run() is called on that thread
// only; stop() from any thread, before or during run().
class TapRunLoop {
public:
    virtual ~TapRunLoop() = default;

    // Delivers the tap's events to its callback until stop(); returns at once
    // when stop() came first.
    virtual void run() = 0;
    virtual void stop() = 0;
};

struct ScrollDeltas {
    double dx = 0; // points when continuous, else lines; negative steps forward (Reverse aside)
    double dy = 0;
    bool continuous = false;
};

class EventServices {
public:
    virtual ~EventServices() = default;

    // Gives the calling thread, which will own the tap, its name and priority.
    // Backends whose system limits thread names shorten it there.
    virtual void prepareTapThread(std::string_view name) = 0;

    // Creates the tap on the calling thread with the worker's callback, or
    // returns nullptr when no tap may be made (no permission to read input).
    // The tap starts disabled.
    virtual std::shared_ptr<EventTap> createTap(TapCallback callback, void* userData) = 0;

    // Attaches the tap to the calling thread's loop and returns that loop.
    virtual std::shared_ptr<TapRunLoop> attachToCurrentThread(EventTap& tap) = 0;

    // Readers of a scroll event. Where a backend cannot tell, it answers the
    // neutral value: phase 0, momentum phase 0, no modifiers, target process 0.
    virtual std::int64_t scrollPhase(const TapEvent& event) = 0;
    virtual std::int64_t momentumPhase(const TapEvent& event) = 0;
    virtual ScrollDeltas deltas(const TapEvent& event) = 0;
    // Shift, Control, Alt/Option or Super/Command held; never Caps Lock or Fn.
    virtual bool modifiersHeld(const TapEvent& event) = 0;
    // The process the event is addressed to. Asked only when a gesture is up
    // for admission, never per event, so a backend may ask the display server
    // here, within a bound it keeps short.
    virtual std::int32_t targetProcess(const TapEvent& event) = 0;

    // Writers: remove the sideways movement only, or every movement while
    // keeping the event's phases.
    virtual void stripHorizontal(TapEvent& event) = 0;
    virtual void zeroAllDeltas(TapEvent& event) = 0;
    // Ends the coasting that a momentum event belongs to, where the backend
    // makes the coasting itself; where the system makes it, there is nothing
    // to end and the call does nothing.
    virtual void stopMomentum(TapEvent& event) = 0;

    // Posts one key-down or key-up of a frame-step key to the front application.
    // A key that cannot be posted is skipped silently.
    virtual void postFrameKey(FrameKey key, bool down) = 0;

    // When the event happened: seconds since the system started, on a
    // monotonic clock. The gesture's timing and the pause that ends a wheel
    // roll are measured on it, so a backend that may hand events over late (a
    // tap thread that was kept from running) answers the event's own time, not
    // the time it is handled.
    virtual double eventTime(const TapEvent& event) = 0;
};
