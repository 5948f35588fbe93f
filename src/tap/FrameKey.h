#pragma once

#include "engine/HostApp.h"

#include <cstdint>

// The keys that step a host application's playhead. Each backend maps them to
// its own codes. For macOS (virtual key codes, with the flags that replace each
// key event's flags whole, so the user's held modifiers are not carried):
//   rightArrow 124 (0x7C), leftArrow 123 (0x7B): flags 0xA00000 (SecondaryFn | NumericPad)
//   pageDown 121 (0x79), pageUp 116 (0x74):      flags 0x800000 (SecondaryFn)
// On Linux: KEY_RIGHT, KEY_LEFT, KEY_PAGEDOWN, KEY_PAGEUP, and no modifier.
enum class FrameKey : std::uint8_t { rightArrow, leftArrow, pageDown, pageUp };

// Positive frame counts step forward. After Effects steps with Page Down and
// Page Up; Resolve and every Linux editor with the bare arrows (with Alt,
// Blender swaps the selected strip and Olive nudges the selected clip; with
// Shift or Control the editors jump further).
constexpr FrameKey frameKey(HostApp app, bool forward)
{
    if (app == HostApp::afterEffects)
        return forward ? FrameKey::pageDown : FrameKey::pageUp;
    return forward ? FrameKey::rightArrow : FrameKey::leftArrow;
}
