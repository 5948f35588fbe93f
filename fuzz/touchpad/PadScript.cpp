/*
 * Decodes the input a step at a time: changes collect in the simulated pad, endFrame() turns them
 * into a stamped frame for the source, and deliver() lets the loop read what is queued. Two
 * windows can delay that: in a busy one frames pile up, in a lossy one they reach only the pad's
 * state until a repair is queued. endWindows() closes both and must run before time passes or a
 * new window opens, so the two never overlap.
 */
#include "PadScript.h"

#include <algorithm>
#include <array>

namespace {

enum class Step : std::uint8_t { moveAll, land, lift, moveOne, button, still, wait, drop, busy, focus, coasting };
constexpr int stepCount = 11;

// Values 11 to 15 of the low four bits wrap round: 0x0f is 15, and 15 % 11 gives 4, a button step.
Step stepOf(std::uint8_t byte)
{
    return static_cast<Step>((byte & 0x0f) % stepCount);
}

// Touchpads report every 7 to 12 ms while touched; the longer gaps reach into
// libinput's tap time and past the copy's held lift.
constexpr std::array<std::int64_t, 8> gaps{1'000, 7'000, 10'000, 12'000, 16'000, 30'000, 60'000, 150'000}; // µs

// As the forwarder reads a frame's time from its events.
double seconds(std::int64_t microseconds)
{
    return static_cast<double>(microseconds / 1'000'000) + static_cast<double>(microseconds % 1'000'000) / 1e6;
}

std::int64_t microsecondsOf(double seconds)
{
    return static_cast<std::int64_t>(seconds * 1e6);
}

// A missing header byte reads as 0, so an input shorter than three bytes still sets up a valid
// scene.
std::uint8_t headerByte(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return at < bytes.size() ? bytes[at] : 0;
}

// A position on an axis from 0 to `max`, in 255ths.
std::int32_t across(std::uint8_t byte, std::int32_t max)
{
    return byte * max / 255;
}

} // namespace

// Initialization follows the order of declaration: the source starts from the pad's state, and the
// loop reads both, so neither may be declared after it.
PadScript::PadScript(std::span<const std::uint8_t> bytes)
    : input(bytes.subspan(std::min<std::size_t>(3, bytes.size())))
    , flags(headerByte(bytes, 0))
    , pad(across(headerByte(bytes, 1), SimulatedPad::maxX), across(headerByte(bytes, 2), SimulatedPad::maxY),
          (flags & 8) == 0, (flags & 4) != 0)
    , source(pad.state())
    , loop(pad, source)
{
    loop.inHost = (flags & 1) != 0;
    loop.momentum = (flags & 2) != 0;
}

std::uint8_t PadScript::take()
{
    if (input.empty())
        return 0;
    const std::uint8_t byte = input.front();
    input = input.subspan(1);
    return byte;
}

void PadScript::run()
{
    while (!input.empty()) {
        const std::uint8_t step = take();
        switch (stepOf(step)) {
        case Step::wait: {
            endFrame();
            endWindows();
            // Taken after the frame and windows are closed, since delivering them may move the
            // loop's clock. The byte gives 0 to 1.02 s.
            const double until = loop.now() + take() * 0.004;
            loop.passTime(until);
            checkAtRest();
            break;
        }
        case Step::drop:
            endFrame();
            endWindows();
            lostFrames = 1 + take() % 4;
            cutAt = take();
            break;
        case Step::busy:
            endFrame();
            endWindows();
            busyFrames = 2 + take() % 7;
            break;
        case Step::focus:
            loop.inHost = !loop.inHost;
            break;
        case Step::coasting:
            loop.momentum = !loop.momentum;
            break;
        default:
            change(step);
            break;
        }
    }
    // The hand leaves the pad; all the forwarder held back must reach the copy.
    endFrame();
    endWindows();
    // Needs the open frame ended first: a finger that landed in it would otherwise vanish
    // unreported. The lift then goes out as a frame of its own, 10 ms later.
    pad.liftEverything();
    frameOpen = true;
    frameGap = gaps[2];
    endFrame();
    endWindows();
    loop.settle();
    loop.copy().expectAtRest();
}

void PadScript::change(std::uint8_t step)
{
    switch (stepOf(step)) {
    case Step::moveAll: {
        // Separate statements fix which byte is dx: C++ leaves the order in which arguments are
        // evaluated open, and one input must replay alike on every compiler.
        const int dx = offset();
        pad.moveAll(dx, offset());
        break;
    }
    case Step::land: {
        const int slot = take();
        const std::int32_t x = across(take(), SimulatedPad::maxX);
        pad.land(slot, x, across(take(), SimulatedPad::maxY));
        break;
    }
    case Step::lift:
        pad.lift(take());
        break;
    case Step::moveOne: {
        const int which = take();
        const int dx = offset();
        pad.moveOne(which, dx, offset());
        break;
    }
    case Step::button:
        pad.toggleButton();
        break;
    default: // still
        break;
    }
    frameOpen = true;
    // Bits 5 to 7 give 0 to 7, one for each gap. Step 0x51 lands a finger (low bits 1), picks
    // gaps[2], 10 ms, and has bit 4 set, so the frame stays open. When several changes share a
    // frame, the last one's gap counts.
    frameGap = gaps[step >> 5];
    if ((step & 0x10) == 0)
        endFrame();
}

void PadScript::endFrame()
{
    if (!frameOpen)
        return;
    frameOpen = false;
    // Starting from the later of the two clocks keeps frame times rising and puts each frame after
    // everything the loop has already done.
    padTime = std::max(padTime, microsecondsOf(loop.now())) + frameGap;
    const InputFrame frame = pad.takeFrame(padTime);
    if (frame.count == 0)
        return;
    if (firstQueued < 0)
        firstQueued = padTime;
    lastQueued = padTime;
    // Only the first lost frame leaves anything in the queue. The later ones have already changed
    // the pad's state, which is where the repair gets them from.
    if (lostFrames > 0) {
        if (!cut)
            source.pushCut(frame, cutAt % frame.count);
        cut = true;
        if (--lostFrames == 0)
            endWindows();
        return;
    }
    source.push(frame);
    if (busyFrames > 0)
        --busyFrames;
    if (busyFrames == 0)
        deliver();
}

void PadScript::endWindows()
{
    lostFrames = 0;
    busyFrames = 0;
    // The repair must join the queue before deliver() runs, so that the loop reads the SYN_DROPPED
    // and its repair together.
    if (cut)
        source.pushRepair(pad.state());
    cut = false;
    if (firstQueued >= 0)
        deliver();
}

void PadScript::deliver()
{
    // The loop serves earlier deadlines up to the first queued frame's time, then wakes at the
    // last one's, as if it had been busy in between.
    loop.read(source, seconds(firstQueued), seconds(lastQueued));
    firstQueued = -1;
    checkAtRest();
}

void PadScript::checkAtRest()
{
    // Both conditions matter: after the hand has left, a pending deadline means the forwarder may
    // still rightly hold a touch on the copy.
    if (pad.state().atRest() && loop.idle())
        loop.copy().expectAtRest();
}
