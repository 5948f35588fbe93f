#pragma once

#include "ScriptedSource.h"
#include "SimulatedPad.h"
#include "TapLoop.h"

#include <cstdint>
#include <span>

// Turns the fuzzer's bytes into what a hand does on the pad and when the tap
// loop gets to see it, and checks the copy whenever the pad is at rest and the
// forwarder has nothing left to do, and at the end, once the hand has lifted.
//
// Three bytes set the scene: flags (1: the gesture is in the scrubbed
// application, 2: flicks coast, 4: the pad sends MSC_TIMESTAMP, 8: it has no
// resolution), then where its slots and single-touch position rest, X and Y in
// 255ths of the pad. Then each step is a byte: its low four bits (modulo 11)
// say what, bit 4 keeps the pad's frame open for more changes, bits 5 to 7
// pick the time since the last frame. Steps, with the bytes they take:
//   0 all fingers move (dx, dy: signed, in 2 units)   1 a finger lands (slot, x, y)
//   2 a finger lifts (which)                          3 one finger moves (which, dx, dy)
//   4 the button goes down or up                      5 a frame with nothing new
//   6 time passes with no frame (4 ms units)          7 the kernel drops events: the
//     next 1-4 frames (n) are lost, the first after some of its events (at)
//   8 the loop is busy: the next 2-8 frames (n) arrive before it reads
//   9 the gesture moves into or out of the scrubbed application
//  10 coasting is turned on or off
class PadScript {
public:
    explicit PadScript(std::span<const std::uint8_t> bytes);

    void run();

private:
    std::uint8_t take();
    int offset() { return static_cast<std::int8_t>(take()) * 2; }
    void change(std::uint8_t step);
    void endFrame();
    void endWindows();
    void deliver();
    void checkAtRest();

    std::span<const std::uint8_t> input;
    std::uint8_t flags;
    SimulatedPad pad;
    ScriptedSource source;
    TapLoop loop;

    std::int64_t padTime = 100'000'000; // µs on the monotonic clock
    bool frameOpen = false;
    std::int64_t frameGap = 0;
    std::int64_t firstQueued = -1; // µs; -1: nothing queued
    std::int64_t lastQueued = 0;
    int busyFrames = 0;
    int lostFrames = 0;
    std::uint8_t cutAt = 0;
    bool cut = false;
};
