#pragma once

#include "PadState.h"
#include "ScriptedSource.h"

// What the desktop reads from the copy: the kernel's input core between the
// forwarder's writes and libevdev (a value equal to the last one of its slot
// or axis, or a key that does not change, goes no further), then libevdev's
// own check of tracking ids. Aborts on what libinput cannot take:
// - a slot's tracking id changed from one touch to another with no -1
//   between, which libevdev drops as a double tracking id;
// - at the end of a frame, a touch or the single-touch position where the pad
//   never reported one (in that slot, on that axis);
// - once the pad is at rest and the forwarder has nothing more to do, a touch
//   or a key still down.
class CopyReader {
public:
    // `pad`: what the pad has reported. `shown`: what the copy holds when it is made.
    CopyReader(const ScriptedSource& pad, const PadState& shown);

    // Reads whatever the forwarder wrote to the copy's end of `fd`.
    void readFrom(int fd);
    void expectAtRest() const;

private:
    void take(const input_event& event);
    void checkPositions() const;

    const ScriptedSource& pad;
    PadState shown;
};
