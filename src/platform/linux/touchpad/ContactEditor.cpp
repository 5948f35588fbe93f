#include "platform/linux/touchpad/ContactEditor.h"

#include <algorithm>
#include <cmath>

ContactEditor::ContactEditor(TwoFingerTracker::Geometry padGeometry, const MultiTouchState& device,
                             const MultiTouchState& copy)
    : geometry(padGeometry)
{
    for (int s = 0; s < maxSlots; ++s) {
        Contact& contact = contacts[static_cast<std::size_t>(s)];
        contact.x = {.real = device.slotValue(s, ABS_MT_POSITION_X), .shown = copy.slotValue(s, ABS_MT_POSITION_X)};
        contact.y = {.real = device.slotValue(s, ABS_MT_POSITION_Y), .shown = copy.slotValue(s, ABS_MT_POSITION_Y)};
    }
    pointer.x = {.real = device.absValue(ABS_X), .shown = copy.absValue(ABS_X)};
    pointer.y = {.real = device.absValue(ABS_Y), .shown = copy.absValue(ABS_Y)};
}

void ContactEditor::startTouchSet()
{
    hold_ = Hold::nothing;
    correctionsDue = true;
}

void ContactEditor::hold(Hold more)
{
    hold_ = std::max(hold_, more);
}

double ContactEditor::heldBackMillimetres() const
{
    const auto millimetres = [](const Position& position, int unitsPerMillimetre) {
        return unitsPerMillimetre > 0 ? static_cast<double>(position.real - position.shown) / unitsPerMillimetre : 0.0;
    };
    double farthest = 0;
    for (const Contact& contact : contacts) {
        if (contact.active)
            farthest = std::max(farthest, std::hypot(millimetres(contact.x, geometry.xUnitsPerMillimetre),
                                                     millimetres(contact.y, geometry.yUnitsPerMillimetre)));
    }
    return farthest;
}
