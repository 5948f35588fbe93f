#pragma once

// How forwarding a device's events to its copy ended.
enum class ForwardStatus {
    drained,     // read until the device had nothing more
    vanished,    // the device is gone (unplugged, or the stream ended)
    cloneBroken, // the clone no longer takes events
};
