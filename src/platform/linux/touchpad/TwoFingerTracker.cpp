#include "platform/linux/touchpad/TwoFingerTracker.h"

#include <algorithm>
#include <cmath>

namespace {

int fingersOfTool(std::uint16_t code)
{
    switch (code) {
    case BTN_TOOL_FINGER:
        return 1;
    case BTN_TOOL_DOUBLETAP:
        return 2;
    case BTN_TOOL_TRIPLETAP:
        return 3;
    case BTN_TOOL_QUADTAP:
        return 4;
    case BTN_TOOL_QUINTTAP:
        return 5;
    default:
        return 0;
    }
}

} // namespace

TwoFingerTracker::TwoFingerTracker(Geometry padGeometry, const FingerRules& rules, const MultiTouchState& device)
    : geometry(padGeometry)
    , classifier(rules, padGeometry.xUnitsPerMillimetre, padGeometry.yUnitsPerMillimetre)
{
    for (int s = 0; s < maxSlots; ++s) {
        PadContact& contact = contacts[static_cast<std::size_t>(s)];
        contact.x = device.slotValue(s, ABS_MT_POSITION_X);
        contact.y = device.slotValue(s, ABS_MT_POSITION_Y);
        contact.pressure = device.slotValue(s, ABS_MT_PRESSURE);
        contact.distance = device.slotValue(s, ABS_MT_DISTANCE);
        contact.toolType = device.slotValue(s, ABS_MT_TOOL_TYPE);
        contact.major = device.slotValue(s, ABS_MT_TOUCH_MAJOR);
        contact.minor = device.slotValue(s, ABS_MT_TOUCH_MINOR);
        motion[static_cast<std::size_t>(s)].lastX = contact.x;
        motion[static_cast<std::size_t>(s)].lastY = contact.y;
    }
}

int TwoFingerTracker::touchesDown() const
{
    return static_cast<int>(std::count_if(contacts.begin(), contacts.end(), [](const PadContact& c) { return c.touching; }));
}

int TwoFingerTracker::fingersDown() const
{
    int fingers = 0;
    for (int s = 0; s < maxSlots; ++s)
        fingers += classifier.isFinger(contacts[static_cast<std::size_t>(s)], s) ? 1 : 0;
    // Only a pad that senses more fingers than it has slots says more through
    // BTN_TOOL_* than its slots do; elsewhere the tool counts palms and thumbs.
    return toolFingers > geometry.slotCount ? std::max(fingers, toolFingers) : fingers;
}

std::optional<ScrollSample> TwoFingerTracker::endGesture(double time)
{
    if (!gestureOpen)
        return std::nullopt;
    const std::int64_t phase = moving ? ScrollPhase::ended : ScrollPhase::cancelled;
    gestureOpen = false;
    moving = false;
    return ScrollSample{.dx = 0, .dy = 0, .continuous = true, .phase = phase, .time = time};
}

void TwoFingerTracker::read(const input_event& event)
{
    if (event.type == EV_KEY) {
        if (const int fingers = fingersOfTool(event.code); fingers > 0) {
            if (event.value)
                toolFingers = fingers;
            else if (toolFingers == fingers)
                toolFingers = 0;
        } else if (event.code >= BTN_MOUSE && event.code < BTN_JOYSTICK) {
            buttonDown = event.value != 0;
        }
        return;
    }
    if (event.type != EV_ABS)
        return;
    if (event.code == ABS_MT_SLOT) {
        // Fingers in slots beyond those followed count through BTN_TOOL_*.
        slot = event.value >= 0 && event.value < maxSlots ? event.value : -1;
        return;
    }
    if (slot < 0)
        return;
    PadContact& contact = contacts[static_cast<std::size_t>(slot)];
    Motion& moves = motion[static_cast<std::size_t>(slot)];
    switch (event.code) {
    case ABS_MT_TRACKING_ID:
        contact.landed = event.value >= 0 && !contact.down;
        contact.down = event.value >= 0;
        moves.placed = false;
        break;
    case ABS_MT_POSITION_X:
        contact.x = event.value;
        moves.moved = true;
        break;
    case ABS_MT_POSITION_Y:
        contact.y = event.value;
        moves.moved = true;
        break;
    case ABS_MT_PRESSURE:
        contact.pressure = event.value;
        break;
    case ABS_MT_DISTANCE:
        contact.distance = event.value;
        break;
    case ABS_MT_TOOL_TYPE:
        contact.toolType = event.value;
        break;
    case ABS_MT_TOUCH_MAJOR:
        contact.major = event.value;
        break;
    case ABS_MT_TOUCH_MINOR:
        contact.minor = event.value;
        break;
    default:
        break;
    }
}

std::optional<ScrollSample> TwoFingerTracker::handle(const InputFrame& frame, bool repair)
{
    if (frame.count == 0)
        return std::nullopt;
    for (std::size_t s = 0; s < contacts.size(); ++s) {
        motion[s].moved = false;
        contacts[s].landed = false;
    }
    for (const input_event& event : frame.view())
        read(event);

    const double time = InputFrames::timestamp(frame);
    classifier.classify(contacts, time);
    const double elapsed = time - lastFrameTime;
    lastFrameTime = time;
    const int fingers = fingersDown();
    const bool twoFingers = fingers == 2 && !buttonDown;
    const bool countChanged = fingers != fingersLastFrame;
    fingersLastFrame = fingers;

    // Movement from each finger's last position; a contact that just went
    // down, any contact in a frame where the finger count changed, and every
    // contact in a repair only takes its new position as the start.
    double sumX = 0;
    double sumY = 0;
    int movedContacts = 0;
    for (int s = 0; s < maxSlots; ++s) {
        const PadContact& contact = contacts[static_cast<std::size_t>(s)];
        Motion& moves = motion[static_cast<std::size_t>(s)];
        if (!contact.down)
            continue;
        const bool counts = moves.moved && moves.placed && !countChanged && !repair && classifier.isFinger(contact, s);
        if (counts && geometry.xUnitsPerMillimetre > 0 && geometry.yUnitsPerMillimetre > 0) {
            const double mmX = static_cast<double>(contact.x - moves.lastX) / geometry.xUnitsPerMillimetre;
            const double mmY = static_cast<double>(contact.y - moves.lastY) / geometry.yUnitsPerMillimetre;
            // Steps scaled to a 12 ms frame; frames more than 30 ms apart are
            // not judged, as libinput does not judge them.
            const bool judged = elapsed > 0 && elapsed <= 0.030;
            if (!judged || std::hypot(mmX, mmY) * 0.012 / elapsed <= jumpMillimetresPer12ms) {
                sumX += mmX;
                sumY += mmY;
                ++movedContacts;
            }
        }
        if (moves.moved || !moves.placed) {
            moves.lastX = contact.x;
            moves.lastY = contact.y;
            moves.placed = true;
        }
    }
    if (!twoFingers)
        return endGesture(time);
    if (!gestureOpen) {
        gestureOpen = true;
        return ScrollSample{.dx = 0, .dy = 0, .continuous = true, .phase = ScrollPhase::mayBegin, .time = time};
    }
    if (movedContacts == 0 || (sumX == 0 && sumY == 0))
        return std::nullopt;
    const std::int64_t phase = moving ? ScrollPhase::changed : ScrollPhase::began;
    moving = true;
    return ScrollSample{.dx = sumX / movedContacts * pointsPerMillimetre,
                        .dy = sumY / movedContacts * pointsPerMillimetre,
                        .continuous = true,
                        .phase = phase,
                        .time = time};
}
