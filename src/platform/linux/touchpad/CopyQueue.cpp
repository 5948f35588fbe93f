#include "platform/linux/touchpad/CopyQueue.h"

#include <algorithm>

bool CopyQueue::push(std::span<const input_event> frameEvents, bool lands, bool mayBeATap)
{
    if (empty()) {
        head = count = used = 0;
    }
    if (count == frames.size() || used + frameEvents.size() > events.size())
        return false;
    std::copy(frameEvents.begin(), frameEvents.end(), events.begin() + static_cast<std::ptrdiff_t>(used));
    const bool motionOnly = std::none_of(frameEvents.begin(), frameEvents.end(), [](const input_event& event) {
        return event.type == EV_KEY || (event.type == EV_ABS && event.code == ABS_MT_TRACKING_ID);
    });
    frames[count++] = {.events = {events.data() + used, frameEvents.size()},
                       .lands = lands,
                       .mayBeATap = mayBeATap,
                       .motionOnly = motionOnly};
    used += frameEvents.size();
    return true;
}

void CopyQueue::compact()
{
    if (head == 0)
        return;
    if (empty()) {
        head = count = used = 0;
        return;
    }
    const input_event* first = frames[head].events.data();
    const auto offset = static_cast<std::size_t>(first - events.data());
    std::copy(events.begin() + static_cast<std::ptrdiff_t>(offset), events.begin() + static_cast<std::ptrdiff_t>(used),
              events.begin());
    used -= offset;
    std::size_t kept = 0;
    for (std::size_t i = head; i < count; ++i, ++kept) {
        Frame frame = frames[i];
        frame.events = {frame.events.data() - offset, frame.events.size()};
        frames[kept] = frame;
    }
    head = 0;
    count = kept;
}
