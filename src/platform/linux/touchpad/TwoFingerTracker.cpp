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

TwoFingerTracker::TwoFingerTracker(Geometry padGeometry, const MultiTouchState& device)
    : geometry(padGeometry)
{
    for (int s = 0; s < maxSlots; ++s) {
        Contact& contact = contacts[static_cast<std::size_t>(s)];
        contact.x = contact.lastX = device.slotValue(s, ABS_MT_POSITION_X);
        contact.y = contact.lastY = device.slotValue(s, ABS_MT_POSITION_Y);
    }
}

int TwoFingerTracker::fingersDown() const
{
    const int tracked = static_cast<int>(std::count_if(contacts.begin(), contacts.end(), [](const Contact& c) { return c.down; }));
    return std::max(tracked, toolFingers);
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

std::optional<ScrollSample> TwoFingerTracker::handle(const InputFrame& frame)
{
    if (frame.count == 0)
        return std::nullopt;
    for (Contact& contact : contacts)
        contact.moved = false;
    for (const input_event& event : frame.view()) {
        if (event.type == EV_KEY) {
            if (const int fingers = fingersOfTool(event.code); fingers > 0) {
                if (event.value)
                    toolFingers = fingers;
                else if (toolFingers == fingers)
                    toolFingers = 0;
            } else if (event.code >= BTN_MOUSE && event.code < BTN_JOYSTICK) {
                buttonDown = event.value != 0;
            }
            continue;
        }
        if (event.type != EV_ABS)
            continue;
        if (event.code == ABS_MT_SLOT) {
            // Fingers in slots beyond those followed count through BTN_TOOL_*.
            slot = event.value >= 0 && event.value < maxSlots ? event.value : -1;
            continue;
        }
        if (slot < 0)
            continue;
        Contact& contact = contacts[static_cast<std::size_t>(slot)];
        if (event.code == ABS_MT_TRACKING_ID) {
            contact.down = event.value >= 0;
            contact.placed = false;
        } else if (event.code == ABS_MT_POSITION_X) {
            contact.x = event.value;
            contact.moved = true;
        } else if (event.code == ABS_MT_POSITION_Y) {
            contact.y = event.value;
            contact.moved = true;
        }
    }

    const double time = InputFrames::timestamp(frame);
    const double elapsed = time - lastFrameTime;
    lastFrameTime = time;
    const bool twoFingers = fingersDown() == 2 && !buttonDown;
    const bool countChanged = twoFingers != twoFingersLastFrame;
    twoFingersLastFrame = twoFingers;

    // Movement from each contact's last position; a contact that just went
    // down, or any contact in a frame where the finger count changed, only
    // takes its new position as the start.
    double sumX = 0;
    double sumY = 0;
    int movedContacts = 0;
    for (Contact& contact : contacts) {
        if (!contact.down)
            continue;
        const bool counts = contact.moved && contact.placed && !countChanged;
        if (counts && geometry.xUnitsPerMillimetre > 0 && geometry.yUnitsPerMillimetre > 0) {
            const double mmX = static_cast<double>(contact.x - contact.lastX) / geometry.xUnitsPerMillimetre;
            const double mmY = static_cast<double>(contact.y - contact.lastY) / geometry.yUnitsPerMillimetre;
            // Steps scaled to a 12 ms frame; frames more than 30 ms apart are
            // not judged, as libinput does not judge them.
            const bool judged = elapsed > 0 && elapsed <= 0.030;
            if (!judged || std::hypot(mmX, mmY) * 0.012 / elapsed <= jumpMillimetresPer12ms) {
                sumX += mmX;
                sumY += mmY;
                ++movedContacts;
            }
        }
        if (contact.moved || !contact.placed) {
            contact.lastX = contact.x;
            contact.lastY = contact.y;
            contact.placed = true;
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
