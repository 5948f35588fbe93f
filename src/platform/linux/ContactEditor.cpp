#include "platform/linux/ContactEditor.h"

#include <algorithm>
#include <cmath>

ContactEditor::ContactEditor(TwoFingerTracker::Geometry padGeometry)
    : geometry(padGeometry)
{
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
