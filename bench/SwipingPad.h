#pragma once

#include "GuestDevices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the copy of a touchpad showed of a series of swipes.
struct SwipeFigures {
    // A move the copy showed: when it was written to the pad, and the time of
    // the copy's SYN_REPORT that showed it (CLOCK_MONOTONIC, ns).
    struct Flight {
        std::int64_t written = 0;
        std::int64_t shown = 0;
    };
    std::vector<Flight> flights;
    int moves = 0;          // pad frames that moved both fingers
    int copyFrames = 0;     // copy frames that showed moves
    int mostInOneFrame = 0; // moves shown by the fullest copy frame
    int unshown = 0;        // moves no copy frame showed
    int frameKeys = 0;      // frame keys pressed meanwhile
    int dropped = 0;        // SYN_DROPPED on the copy: the reader fell behind
};

// A uinput touchpad with a real pad's figures, on which two fingers swipe
// frame by frame at the pad's report rate, both fingers moving in every
// frame; and a second reader of the pad's copy, on CLOCK_MONOTONIC.
//
// A copy frame is matched to the pad's frame by the pad's MSC_TIMESTAMP,
// which forwarders pass on as it is; moves that a forwarder folded into one
// frame lose it, and are matched by the first finger's position. A frame that
// moves the fingers shows every earlier move it leads on from; one that only
// carries the timestamp (the fingers held still on the copy) shows its own.
//
// Threading: one thread, the one that writes the pad. It reads the copy
// before each frame it writes, so the copy's buffer never fills; the copy's
// times come from the kernel, however late they are read.
class SwipingPad {
public:
    enum class Direction { sideways, vertical };

    explicit SwipingPad(const GuestDevices::Description& description);
    ~SwipingPad();
    SwipingPad(const SwipingPad&) = delete;
    SwipingPad& operator=(const SwipingPad&) = delete;

    const std::string& devnode() const { return device.devnode(); }
    const std::string& name() const { return device.name(); }
    // Reads the copy, and the frame keys where there is a keyboard (empty: none).
    void watch(const std::string& copyNode, const std::string& keyboardNode);
    // Two fingers land, move `moves` frames of 1.5 mm, each swipe the other
    // way from the last, and lift; waits until the copy is quiet.
    void swipe(Direction direction, int moves, SwipeFigures& figures);

private:
    struct PadFrame {
        std::int64_t written = 0; // ns, CLOCK_MONOTONIC
        std::int32_t stamp = 0;   // MSC_TIMESTAMP
        std::int32_t lead = 0;    // the first finger on the swipe's axis
        bool move = false;
    };
    struct CopyFrame {
        std::int64_t time = 0;
        std::optional<std::int32_t> stamp;
        // The first finger's position, where the frame moved it.
        std::optional<std::int32_t> leadX;
        std::optional<std::int32_t> leadY;
    };

    // Writes the frame when it is due, reading what the copy showed meanwhile.
    void send(std::vector<input_event> events, std::int32_t lead, bool move, SwipeFigures& figures);
    void readCopy(SwipeFigures& figures, int quietMilliseconds);
    void match(Direction direction, SwipeFigures& figures) const;

    GuestDevices::Device device;
    std::int64_t period;      // ns between the pad's reports
    double unitsX;            // per millimetre
    double unitsY;
    std::int32_t centreX;
    std::int32_t centreY;
    int copy = -1;
    int keyboard = -1;
    int swipes = 0;
    int trackingId = 0;
    std::int64_t born = 0;
    std::int64_t nextFrame = 0;
    std::vector<PadFrame> sent;      // this swipe's
    std::vector<CopyFrame> received; // this swipe's
    int copySlot = 0;
    CopyFrame arriving;
};
