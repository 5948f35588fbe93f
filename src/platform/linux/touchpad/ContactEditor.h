#pragma once

#include "platform/linux/evdev/InputFrame.h"
#include "platform/linux/touchpad/MultiTouchState.h"
#include "platform/linux/touchpad/TwoFingerTracker.h"

#include <algorithm>
#include <array>
#include <cstdint>

// What the copy of a touchpad shows of each finger's position. While a gesture
// is being judged or scrubbed, positions are held where they were, so that the
// desktop cannot turn them into scrolling. A held position stays held for the
// rest of the touch, so nothing comes back as a jump: fingers are shown where
// they really are again only in a frame where the number of fingers changes,
// where the desktop starts every finger's motion afresh anyway. Every position
// shown is one the pad itself reported, so none leaves the axis' range.
//
// Threading: one thread (the tap thread). No allocation.
class ContactEditor {
public:
    enum class Hold : std::uint8_t {
        nothing,    // positions pass
        horizontal, // X held, Y passes
        everything, // no contact moves
    };

    static constexpr int maxSlots = TwoFingerTracker::maxSlots;

    // `device` is what the pad's slots hold now, `copy` what its copy's do:
    // they differ for a copy made after the pad was last touched.
    ContactEditor(TwoFingerTracker::Geometry geometry, const MultiTouchState& device, const MultiTouchState& copy);

    // The fingers on the pad changed: holds end, and the next edited frame
    // shows every contact where it really is.
    void startTouchSet();
    // Holds more of this touch set's movement; never less.
    void hold(Hold more);
    Hold currentHold() const { return hold_; }
    // How far, at most, a contact of this set is from where the copy shows it.
    double heldBackMillimetres() const;

    // Writes the frame as the copy should show it to `sink`, a
    // `void(const input_event&)`, ending with its SYN_REPORT.
    template <typename Sink>
    void edit(const InputFrame& frame, Sink&& sink);

private:
    struct Position {
        std::int32_t real = 0;
        std::int32_t shown = 0;

        std::int32_t take(std::int32_t value, bool held)
        {
            real = value;
            if (!held)
                shown = value;
            return shown;
        }
    };
    struct Contact {
        bool active = false;
        // Landed in this frame: its first position is shown as it is. A pad
        // sends no position that equals its slot's last one, so a finger may
        // land where the copy shows something else; it is put right at the
        // frame's end.
        bool landed = false;
        Position x;
        Position y;
    };

    template <typename Sink>
    void writeCorrections(Sink& sink, const input_event& report);

    const TwoFingerTracker::Geometry geometry;
    std::array<Contact, maxSlots> contacts{};
    Contact pointer{.active = true}; // ABS_X/ABS_Y, the single-touch emulation
    int slot = 0;
    Hold hold_ = Hold::nothing;
    bool correctionsDue = false;
};

template <typename Sink>
void ContactEditor::edit(const InputFrame& frame, Sink&& sink)
{
    const bool holdX = hold_ != Hold::nothing;
    const bool holdY = hold_ == Hold::everything;
    for (const input_event& event : frame.view()) {
        input_event out = event;
        if (event.type == EV_ABS && event.code == ABS_MT_SLOT) {
            // Slots beyond those followed pass as they are.
            slot = event.value >= 0 && event.value < maxSlots ? event.value : -1;
        } else if (event.type == EV_ABS && (slot >= 0 || event.code == ABS_X || event.code == ABS_Y)) {
            Contact& contact = contacts[static_cast<std::size_t>(std::max(slot, 0))];
            switch (event.code) {
            case ABS_MT_TRACKING_ID:
                if (event.value >= 0 && !contact.active) {
                    contact.active = true;
                    contact.landed = true;
                    correctionsDue = true;
                } else if (event.value < 0) {
                    contact.active = false;
                }
                break;
            case ABS_MT_POSITION_X:
                out.value = contact.x.take(event.value, holdX && !contact.landed);
                break;
            case ABS_MT_POSITION_Y:
                out.value = contact.y.take(event.value, holdY && !contact.landed);
                break;
            case ABS_X:
                out.value = pointer.x.take(event.value, holdX);
                break;
            case ABS_Y:
                out.value = pointer.y.take(event.value, holdY);
                break;
            default:
                break;
            }
        } else if (event.type == EV_SYN && event.code == SYN_REPORT) {
            for (Contact& contact : contacts)
                contact.landed = false;
            if (correctionsDue)
                writeCorrections(sink, event);
        }
        sink(static_cast<const input_event&>(out));
    }
}

template <typename Sink>
void ContactEditor::writeCorrections(Sink& sink, const input_event& report)
{
    correctionsDue = false;
    const auto put = [&](std::uint16_t code, std::int32_t value) {
        input_event event = report;
        event.type = EV_ABS;
        event.code = code;
        event.value = value;
        sink(static_cast<const input_event&>(event));
    };
    bool slotChanged = false;
    bool touching = false;
    for (int s = 0; s < maxSlots; ++s) {
        Contact& contact = contacts[static_cast<std::size_t>(s)];
        touching = touching || contact.active;
        if (!contact.active || (contact.x.shown == contact.x.real && contact.y.shown == contact.y.real))
            continue;
        put(ABS_MT_SLOT, s);
        slotChanged = true;
        put(ABS_MT_POSITION_X, contact.x.take(contact.x.real, false));
        put(ABS_MT_POSITION_Y, contact.y.take(contact.y.real, false));
    }
    // Whoever reads the copy keeps the slot from frame to frame: point it back
    // where the touchpad's own next events expect it.
    if (slotChanged && slot >= 0)
        put(ABS_MT_SLOT, slot);
    // The single-touch position stays where it was when the last finger
    // lifts, as the pad's own does; it catches up when one lands.
    if (!touching) {
        correctionsDue = pointer.x.shown != pointer.x.real || pointer.y.shown != pointer.y.real;
        return;
    }
    if (pointer.x.shown != pointer.x.real)
        put(ABS_X, pointer.x.take(pointer.x.real, false));
    if (pointer.y.shown != pointer.y.real)
        put(ABS_Y, pointer.y.take(pointer.y.real, false));
}
