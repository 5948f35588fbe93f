#pragma once

#include "platform/linux/touchpad/FingerRules.h"
#include "platform/linux/touchpad/PadContact.h"

#include <span>

// Applies a pad's FingerRules frame by frame: which of its contacts touch the
// surface, which are palms, which one is a thumb, and so which count as
// fingers for two-finger scrolling.
//
// Threading: one thread (the tap thread). No allocation.
class FingerClassifier {
public:
    FingerClassifier(const FingerRules& rules, int xUnitsPerMillimetre, int yUnitsPerMillimetre);

    // After a frame at `time` changed `contacts` (the pad's word): updates
    // libinput's view of each.
    void classify(std::span<PadContact> contacts, double time);
    // A finger for two-finger scrolling, as of the last classify().
    bool isFinger(const PadContact& contact, int slot) const;

private:
    enum class Thumb : std::uint8_t {
        none,
        jailed,     // landed alone in the thumb area: no finger while it stays there
        pinching,   // lowest and far below the others: still a finger
        suppressed, // rested while the others moved: no finger until it lifts
    };

    void updateTouching(PadContact& contact, double time) const;
    void updatePalm(PadContact& contact) const;
    bool needsJail(const PadContact& contact) const;
    void updateThumb(std::span<PadContact> contacts, bool touchesChanged);
    void judgeNewTouchSet(std::span<PadContact> contacts);
    void suppressRestingThumb(std::span<PadContact> contacts);
    double millimetres(std::int32_t units, int unitsPerMillimetre) const;

    const FingerRules rules;
    const int xUnits;
    const int yUnits;
    int thumbSlot = -1;
    Thumb thumb = Thumb::none;
    int touchingBefore = 0;
};
