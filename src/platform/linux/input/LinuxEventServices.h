#pragma once

#include "platform/linux/input/EvdevTap.h"
#include "platform/linux/input/FrameKeyboard.h"
#include "platform/linux/input/HeldModifiers.h"
#include "platform/linux/input/ModifierSource.h"
#include "platform/linux/input/PointerTarget.h"
#include "tap/EventServices.h"

#include <functional>
#include <memory>
#include <sys/types.h>
#include <mutex>
#include <string>

// The worker's services on Linux: the evdev/uinput tap, the "Brisko frame
// keys" keyboard, modifiers and the process under the pointer from the
// display, CLOCK_MONOTONIC.
//
// Threading: createTap, the readers, the writers and postFrameKey run on the
// tap thread; the keyboard is made once and kept for the services' life.
class LinuxEventServices : public EventServices {
public:
    struct Options {
        std::string inputDirectory = "/dev/input";
        std::string sysRoot = "/sys";
        std::string uinputPath = "/dev/uinput";
        std::shared_ptr<HeldModifiers> modifiers = std::make_shared<ModifierSource>();
        // Without one, every target process is unknown (0).
        std::shared_ptr<PointerTarget> pointerTarget;
        EvdevTap::Warn warn;
        // Called on each tap thread as it starts, with its thread id, for
        // asking that it be scheduled in real time; it must only hand the id
        // over and return.
        std::function<void(pid_t thread)> tapThreadStarted;
    };

    explicit LinuxEventServices(Options options);

    // The tap made last, if it still exists.
    std::shared_ptr<EvdevTap> currentTap() const;
    // For quitting: the tap forwards what is queued and lets go of every
    // device (EvdevTap::finish); whether it did within `limit`.
    bool finish(std::chrono::milliseconds limit);

    void prepareTapThread(std::string_view name) override;
    // Fails only when uinput cannot be used; wheel devices that cannot be taken
    // now are tried again whenever the tap is enabled.
    std::shared_ptr<EventTap> createTap(TapCallback callback, void* userData) override;
    std::shared_ptr<TapRunLoop> attachToCurrentThread(EventTap& tap) override;

    std::int64_t scrollPhase(const TapEvent& event) override;
    std::int64_t momentumPhase(const TapEvent& event) override;
    ScrollDeltas deltas(const TapEvent& event) override;
    bool modifiersHeld(const TapEvent&) override { return options.modifiers->held(); }
    std::int32_t targetProcess(const TapEvent&) override
    {
        return options.pointerTarget ? options.pointerTarget->processUnderPointer() : 0;
    }
    void stripHorizontal(TapEvent& event) override;
    void zeroAllDeltas(TapEvent& event) override;
    void stopMomentum(TapEvent& event) override;
    void postFrameKey(FrameKey key, bool down) override;
    double eventTime(const TapEvent& event) override;

private:
    const Options options;
    std::mutex keyboardLock;
    std::unique_ptr<FrameKeyboard> keyboard;
    mutable std::mutex tapLock;
    std::weak_ptr<EvdevTap> tap;
};
