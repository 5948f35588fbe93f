#pragma once

#include "tap/FrameKey.h"

#include <memory>

struct libevdev_uinput;

// The virtual keyboard "Brisko frame keys" through which frame steps reach the
// front application.
//
// Threading: posts come from the tap thread only. Destroying it removes the
// device, and the kernel releases any key still down with it.
class FrameKeyboard {
public:
    static constexpr const char* name = "Brisko frame keys";

    // Nothing when /dev/uinput cannot be used.
    static std::unique_ptr<FrameKeyboard> create();
    ~FrameKeyboard();
    FrameKeyboard(const FrameKeyboard&) = delete;
    FrameKeyboard& operator=(const FrameKeyboard&) = delete;

    // One key-down or key-up followed by SYN_REPORT; a failed write is skipped.
    void post(FrameKey key, bool down);

private:
    explicit FrameKeyboard(libevdev_uinput* device) : device_(device) {}

    libevdev_uinput* const device_;
};
