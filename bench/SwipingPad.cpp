#include "SwipingPad.h"

#include "platform/linux/input/MonotonicClock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr double stepMillimetres = 1.5;
// Fingers of one hand side by side, centre to centre.
constexpr double fingerSpacing = 18.0;
// Brisko may hold a lift back until a tap's time after the landing: well
// within this of the lift, for the shortest swipe here.
constexpr int quietAfterSwipe = 200; // ms

const GuestDevices::AbsoluteAxis& axisOf(const GuestDevices::Description& description, std::uint16_t code)
{
    const auto found = std::find_if(description.absoluteAxes.begin(), description.absoluteAxes.end(),
                                    [&](const GuestDevices::AbsoluteAxis& axis) { return axis.code == code; });
    if (found == description.absoluteAxes.end() || found->resolution <= 0)
        throw std::runtime_error(description.name + " has no position in millimetres");
    return *found;
}

input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    return GuestDevices::event(type, code, value);
}

} // namespace

SwipingPad::SwipingPad(const GuestDevices::Description& description)
    : device(description)
    , period(std::chrono::duration_cast<std::chrono::nanoseconds>(description.reportPeriod).count())
    , unitsX(axisOf(description, ABS_MT_POSITION_X).resolution)
    , unitsY(axisOf(description, ABS_MT_POSITION_Y).resolution)
    , centreX((axisOf(description, ABS_MT_POSITION_X).minimum + axisOf(description, ABS_MT_POSITION_X).maximum) / 2)
    , centreY((axisOf(description, ABS_MT_POSITION_Y).minimum + axisOf(description, ABS_MT_POSITION_Y).maximum) / 2)
    , born(MonotonicClock::nanoseconds())
{
}

SwipingPad::~SwipingPad()
{
    if (copy >= 0)
        ::close(copy);
    if (keyboard >= 0)
        ::close(keyboard);
}

void SwipingPad::watch(const std::string& copyNode, const std::string& keyboardNode)
{
    copy = ::open(copyNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int clock = CLOCK_MONOTONIC;
    if (copy < 0 || ::ioctl(copy, EVIOCSCLOCKID, &clock) < 0)
        throw std::runtime_error("cannot read " + copyNode + " on CLOCK_MONOTONIC");
    // The kernel sends ABS_MT_SLOT only when it changes: a reader starts from
    // the slot the copy points at now.
    input_absinfo slot{};
    ::ioctl(copy, EVIOCGABS(ABS_MT_SLOT), &slot);
    copySlot = slot.value;
    if (!keyboardNode.empty())
        keyboard = ::open(keyboardNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

void SwipingPad::swipe(Direction direction, int moves, SwipeFigures& figures)
{
    sent.clear();
    sent.reserve(static_cast<std::size_t>(moves) + 3); // nothing is allocated right after a write
    received.clear();
    const bool sideways = direction == Direction::sideways;
    const double sign = swipes++ % 2 == 0 ? 1.0 : -1.0;
    const double half = moves * stepMillimetres / 2;
    double x = sideways ? -sign * half : 0;
    double y = sideways ? 0 : -sign * half;
    // The second finger a little lower, as a hand lays two fingers.
    const auto at = [&](int finger) {
        const double fingerX = x + (finger == 0 ? -fingerSpacing / 2 : fingerSpacing / 2);
        const double fingerY = y + (finger == 0 ? 0 : 1.5);
        return std::array<std::int32_t, 2>{centreX + static_cast<std::int32_t>(std::lround(fingerX * unitsX)),
                                           centreY + static_cast<std::int32_t>(std::lround(fingerY * unitsY))};
    };

    const int first = trackingId = trackingId % 65000 + 1;
    const int second = trackingId = trackingId % 65000 + 1;
    const auto [x0, y0] = at(0);
    const auto [x1, y1] = at(1);
    send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, first),
          event(EV_ABS, ABS_MT_POSITION_X, x0), event(EV_ABS, ABS_MT_POSITION_Y, y0), event(EV_KEY, BTN_TOUCH, 1),
          event(EV_KEY, BTN_TOOL_FINGER, 1), event(EV_ABS, ABS_X, x0), event(EV_ABS, ABS_Y, y0)},
         0, false, figures);
    send({event(EV_ABS, ABS_MT_SLOT, 1), event(EV_ABS, ABS_MT_TRACKING_ID, second),
          event(EV_ABS, ABS_MT_POSITION_X, x1), event(EV_ABS, ABS_MT_POSITION_Y, y1),
          event(EV_KEY, BTN_TOOL_FINGER, 0), event(EV_KEY, BTN_TOOL_DOUBLETAP, 1)},
         0, false, figures);

    const std::uint16_t code = sideways ? ABS_MT_POSITION_X : ABS_MT_POSITION_Y;
    const std::uint16_t pointer = sideways ? ABS_X : ABS_Y;
    const std::size_t axis = sideways ? 0 : 1;
    for (int i = 0; i < moves; ++i) {
        (sideways ? x : y) += sign * stepMillimetres;
        const std::int32_t lead = at(0)[axis];
        send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, code, lead), event(EV_ABS, ABS_MT_SLOT, 1),
              event(EV_ABS, code, at(1)[axis]), event(EV_ABS, pointer, lead)},
             lead, true, figures);
    }
    send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, -1), event(EV_ABS, ABS_MT_SLOT, 1),
          event(EV_ABS, ABS_MT_TRACKING_ID, -1), event(EV_KEY, BTN_TOUCH, 0), event(EV_KEY, BTN_TOOL_DOUBLETAP, 0)},
         0, false, figures);
    readCopy(figures, quietAfterSwipe);
    match(direction, figures);
}

void SwipingPad::send(std::vector<input_event> events, std::int32_t lead, bool move, SwipeFigures& figures)
{
    const timespec due{static_cast<time_t>(nextFrame / 1'000'000'000), static_cast<long>(nextFrame % 1'000'000'000)};
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    // Before the write, not after: a forwarder runs only once the writer,
    // above it, sleeps.
    readCopy(figures, 0);
    // The HID scan time counts in 100 µs.
    const auto stamp = static_cast<std::int32_t>((MonotonicClock::nanoseconds() - born) / 100'000 * 100);
    events.push_back(event(EV_MSC, MSC_TIMESTAMP, stamp));
    // Room for the SYN_REPORT frame() adds: nothing is allocated between the
    // clock and the write.
    events.reserve(events.size() + 1);
    const std::int64_t written = MonotonicClock::nanoseconds();
    device.frame(std::move(events));
    sent.push_back({written, stamp, lead, move});
    nextFrame = written + period;
}

void SwipingPad::readCopy(SwipeFigures& figures, int quietMilliseconds)
{
    std::array<input_event, 64> buffer;
    pollfd entry{copy, POLLIN, 0};
    while (::poll(&entry, 1, quietMilliseconds) > 0) {
        const ssize_t bytes = ::read(copy, buffer.data(), sizeof buffer);
        if (bytes <= 0)
            break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(bytes) / sizeof(input_event); ++i) {
            const input_event& e = buffer[i];
            if (e.type == EV_ABS && e.code == ABS_MT_SLOT)
                copySlot = e.value;
            else if (e.type == EV_ABS && e.code == ABS_MT_POSITION_X && copySlot == 0)
                arriving.leadX = e.value;
            else if (e.type == EV_ABS && e.code == ABS_MT_POSITION_Y && copySlot == 0)
                arriving.leadY = e.value;
            else if (e.type == EV_MSC && e.code == MSC_TIMESTAMP)
                arriving.stamp = e.value;
            else if (e.type == EV_SYN && e.code == SYN_DROPPED)
                ++figures.dropped;
            else if (e.type == EV_SYN && e.code == SYN_REPORT) {
                arriving.time = static_cast<std::int64_t>(e.input_event_sec) * 1'000'000'000
                                + static_cast<std::int64_t>(e.input_event_usec) * 1000;
                received.push_back(arriving);
                arriving = {};
            }
        }
    }
    ssize_t bytes = 0;
    while (keyboard >= 0 && (bytes = ::read(keyboard, buffer.data(), sizeof buffer)) > 0) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(bytes) / sizeof(input_event); ++i)
            figures.frameKeys += buffer[i].type == EV_KEY && buffer[i].value == 1;
    }
}

void SwipingPad::match(Direction direction, SwipeFigures& figures) const
{
    int shownUpTo = -1; // the last pad frame a copy frame showed
    int shownMoves = 0;
    for (const CopyFrame& frame : received) {
        const std::optional<std::int32_t> lead = direction == Direction::sideways ? frame.leadX : frame.leadY;
        int shows = -1;
        for (int i = shownUpTo + 1; i < static_cast<int>(sent.size()) && shows < 0; ++i) {
            const PadFrame& pad = sent[static_cast<std::size_t>(i)];
            if (frame.stamp ? pad.stamp == *frame.stamp : lead && pad.move && pad.lead == *lead)
                shows = i;
        }
        if (shows < 0 || !sent[static_cast<std::size_t>(shows)].move)
            continue;
        int count = 0;
        for (int i = lead ? shownUpTo + 1 : shows; i <= shows; ++i) {
            const PadFrame& pad = sent[static_cast<std::size_t>(i)];
            if (pad.move) {
                figures.flights.push_back({pad.written, frame.time});
                ++count;
            }
        }
        shownUpTo = shows;
        shownMoves += count;
        ++figures.copyFrames;
        figures.mostInOneFrame = std::max(figures.mostInOneFrame, count);
    }
    const auto moves =
        static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const PadFrame& pad) { return pad.move; }));
    figures.moves += moves;
    figures.unshown += moves - shownMoves;
}
