#include "platform/linux/touchpad/FingerClassifier.h"

#include <linux/input.h>

#include <cmath>
#include <cstdlib>

namespace {

// libinput's: two contacts closer than this are two fingers scrolling, never
// a thumb beside a finger; a thumb that lands within this time of the others
// is a finger of a multi-finger tap or click.
constexpr double scrollMillimetresX = 35;
constexpr double scrollMillimetresY = 25;
constexpr double thumbTimeout = 0.100; // s

} // namespace

FingerClassifier::FingerClassifier(const FingerRules& fingerRules, int xUnitsPerMillimetre, int yUnitsPerMillimetre)
    : rules(fingerRules)
    , xUnits(xUnitsPerMillimetre)
    , yUnits(yUnitsPerMillimetre)
{
}

double FingerClassifier::millimetres(std::int32_t units, int unitsPerMillimetre) const
{
    return unitsPerMillimetre > 0 ? std::abs(units) / static_cast<double>(unitsPerMillimetre) : 0.0;
}

void FingerClassifier::updateTouching(PadContact& contact, double time) const
{
    const bool was = contact.touching && !contact.landed;
    bool now = true;
    if (rules.pressureTouch) {
        now = contact.pressure >= (was ? rules.pressureTouch->low : rules.pressureTouch->high);
    } else if (rules.sizeTouch) {
        const FingerRules::Range& size = *rules.sizeTouch;
        now = was ? contact.major >= size.low && contact.minor >= size.low
                  : (contact.major > size.high && contact.minor > size.low)
                        || (contact.major > size.low && contact.minor > size.high);
    } else if (rules.distanceHover)
        now = contact.distance == 0;
    contact.touching = now;
    if (now && !was) {
        contact.touchedAt = time;
        contact.palm = false;
    }
}

void FingerClassifier::updatePalm(PadContact& contact) const
{
    if (rules.palmPressure && contact.pressure > *rules.palmPressure)
        contact.palm = true;
    if (rules.palmSize && (contact.major > *rules.palmSize || contact.minor > *rules.palmSize))
        contact.palm = true;
}

bool FingerClassifier::isFinger(const PadContact& contact, int slot) const
{
    if (!contact.touching || contact.palm)
        return false;
    if (rules.toolPalm && contact.toolType == MT_TOOL_PALM)
        return false;
    return slot != thumbSlot || (thumb != Thumb::jailed && thumb != Thumb::suppressed);
}

bool FingerClassifier::needsJail(const PadContact& contact) const
{
    const FingerRules::ThumbArea& area = *rules.thumbs;
    if (contact.y < area.upperLine)
        return false;
    const bool inLowerArea = contact.y > area.lowerLine;
    if (inLowerArea || (!area.pressure && !area.size))
        return true;
    const bool byPressure = area.pressure && contact.pressure > *area.pressure && inLowerArea;
    const bool bySize = area.size && contact.major > *area.size && contact.minor < *area.size * 0.6;
    return byPressure || bySize;
}

void FingerClassifier::classify(std::span<PadContact> contacts, double time)
{
    int touching = 0;
    bool anyNew = false;
    for (std::size_t slot = 0; slot < contacts.size(); ++slot) {
        PadContact& contact = contacts[slot];
        if (!contact.down) {
            contact.touching = false;
        } else {
            const bool was = contact.touching && !contact.landed;
            updateTouching(contact, time);
            anyNew = anyNew || (contact.touching && !was);
            if (contact.touching)
                updatePalm(contact);
        }
        if (!contact.touching && thumbSlot == static_cast<int>(slot)) {
            thumbSlot = -1;
            thumb = Thumb::none;
        }
        touching += contact.touching ? 1 : 0;
    }
    const bool touchesChanged = touching != touchingBefore;
    touchingBefore = touching;
    if (touchesChanged) {
        for (PadContact& contact : contacts) {
            contact.startX = contact.x;
            contact.startY = contact.y;
        }
    }
    if (!rules.thumbs)
        return;
    if (touching == 1)
        updateThumb(contacts, anyNew);
    else if (touching > 1 && anyNew)
        judgeNewTouchSet(contacts);
    if (touching > 1)
        suppressRestingThumb(contacts);
}

void FingerClassifier::updateThumb(std::span<PadContact> contacts, bool landed)
{
    for (std::size_t slot = 0; slot < contacts.size(); ++slot) {
        const PadContact& contact = contacts[slot];
        if (!contact.touching)
            continue;
        const int index = static_cast<int>(slot);
        // Alone again after the others lifted: a thumb is a finger once more,
        // unless it rests in the thumb area.
        if (index == thumbSlot && (thumb == Thumb::suppressed || thumb == Thumb::pinching))
            thumb = needsJail(contact) ? Thumb::jailed : Thumb::none;
        if (landed && needsJail(contact)) {
            thumbSlot = index;
            thumb = Thumb::jailed;
        } else if (index == thumbSlot && thumb == Thumb::jailed && !needsJail(contact)) {
            thumb = Thumb::none;
        }
        if (thumb == Thumb::none)
            thumbSlot = -1;
        return;
    }
}

void FingerClassifier::judgeNewTouchSet(std::span<PadContact> contacts)
{
    // The two lowest contacts, the newest and the oldest.
    int lowest = -1;
    int second = -1;
    double newest = 0;
    double oldest = 0;
    bool any = false;
    for (std::size_t slot = 0; slot < contacts.size(); ++slot) {
        const PadContact& contact = contacts[slot];
        if (!contact.touching)
            continue;
        newest = any ? std::max(newest, contact.touchedAt) : contact.touchedAt;
        oldest = any ? std::min(oldest, contact.touchedAt) : contact.touchedAt;
        any = true;
        const int index = static_cast<int>(slot);
        if (lowest < 0 || contact.y > contacts[static_cast<std::size_t>(lowest)].y) {
            second = lowest;
            lowest = index;
        } else if (second < 0 || contact.y > contacts[static_cast<std::size_t>(second)].y) {
            second = index;
        }
    }
    const PadContact& first = contacts[static_cast<std::size_t>(lowest)];
    const PadContact& next = contacts[static_cast<std::size_t>(second)];
    const double apartX = millimetres(first.x - next.x, xUnits);
    const double apartY = millimetres(first.y - next.y, yUnits);
    const bool closeTogether = apartX < scrollMillimetresX && apartY < scrollMillimetresY;
    const bool landedTogether = newest - oldest < thumbTimeout && first.y < rules.thumbs->lowerLine;
    if (closeTogether || landedTogether || apartY <= scrollMillimetresY) {
        thumbSlot = -1;
        thumb = Thumb::none;
        return;
    }
    // Far below the others: taken for the thumb of a pinch, which still
    // counts, unless it was already found resting.
    if (thumbSlot != lowest || thumb == Thumb::jailed || thumb == Thumb::none)
        thumb = Thumb::pinching;
    else if (thumb != Thumb::pinching)
        thumb = Thumb::suppressed;
    thumbSlot = lowest;
}

void FingerClassifier::suppressRestingThumb(std::span<PadContact> contacts)
{
    // libinput follows the top and bottom finger of a gesture; one that rests
    // at the bottom while the other moves is a thumb.
    int top = -1;
    int bottom = -1;
    int fingers = 0;
    for (std::size_t slot = 0; slot < contacts.size(); ++slot) {
        const int index = static_cast<int>(slot);
        const PadContact& contact = contacts[slot];
        if (!isFinger(contact, index))
            continue;
        ++fingers;
        if (top < 0 || contact.y < contacts[static_cast<std::size_t>(top)].y)
            top = index;
        if (bottom < 0 || contact.y >= contacts[static_cast<std::size_t>(bottom)].y)
            bottom = index;
    }
    if (fingers < 2 || top == bottom)
        return;
    const auto moved = [&](int index) {
        const PadContact& contact = contacts[static_cast<std::size_t>(index)];
        return std::hypot(millimetres(contact.x - contact.startX, xUnits),
                          millimetres(contact.y - contact.startY, yUnits));
    };
    const double minMove = 1.5 + 0.5 * (fingers - 2);
    const double maxMove = 4.0 + 2.0 * (fingers - 2);
    const double fingerMoved = moved(top);
    const double thumbMoved = moved(bottom);
    // Decided: both moved; libinput no longer looks for a thumb.
    if (fingerMoved >= minMove && thumbMoved >= minMove)
        return;
    if (fingerMoved >= maxMove && thumbMoved < minMove) {
        thumbSlot = bottom;
        thumb = Thumb::suppressed;
    }
}
