// The reader of libinput's tools, on the host: a misread here would make every
// touchpad case in the VM judge wrong. The lines are libinput 1.22's own, as
// the VM's runs printed them (tabs and all).

#include "LibinputLog.h"

#include <gtest/gtest.h>

namespace {

// A two-finger scroll to the right on a clickpad: the device, a hold gesture
// cancelled by the movement, the scroll and its stop on both axes.
const char* const scrollRight = "-event1   DEVICE_ADDED            DLL0704:01 06CB:76AD Touchpad     seat0 default group1  "
                                "cap:pg  size 101x57mm tap(dl off) left scroll-nat scroll-2fg-edge "
                                "click-buttonareas-clickfinger dwt-on dwtp-on\n"
                                " event1   GESTURE_HOLD_BEGIN      +4.814s\t2\n"
                                " event1   GESTURE_HOLD_END        +4.871s\t2 cancelled\n"
                                " event1   POINTER_SCROLL_FINGER   +4.871s\tvert 0.00/0.0 horiz 4.39/0.0* (finger)\n"
                                " event1   POINTER_SCROLL_FINGER   +4.881s\tvert 0.00/0.0 horiz 5.27/0.0* (finger)\n"
                                " event1   POINTER_SCROLL_FINGER   +4.890s\tvert 0.00/0.0 horiz 6.15/0.0* (finger)\n"
                                " event1   POINTER_SCROLL_FINGER   +5.266s\tvert 0.00/0.0* horiz 0.00/0.0* (finger)\n";

// One real scroll goes through parse(), describe() and kinds() in turn, so the three readings of
// the same Summary can be compared.
TEST(LibinputLog, ReadsAScrollWithItsStop)
{
    const LibinputLog::Summary summary = LibinputLog::parse(scrollRight);
    // Four finger scroll lines go in but three count: the last has 0.00 on both axes. Both its
    // axes still carry the asterisk, so the mark alone doesn't make a scroll; the value has to be
    // other than zero.
    EXPECT_EQ(summary.horizontalScrolls, 3);
    EXPECT_EQ(summary.verticalScrolls, 0);
    // The digit after the tab in the BEGIN line gives the 2 in "HOLD2". The matching END line adds
    // no second entry, though it repeats the finger count.
    EXPECT_EQ(summary.gestures, std::vector<std::string>{"HOLD2"});
    // The four counts and the gestures are printed even when zero, while the releases, wheel,
    // jumps, out-of-range and double-ids parts appear only when there is something to report.
    EXPECT_EQ(LibinputLog::describe(summary), "scroll-v 0 scroll-h 3 buttons 0 motion 0 gestures HOLD2");
    // The same Summary loses its HOLD2 and its count of 3 here: only the fact that it scrolled
    // sideways remains.
    EXPECT_EQ(LibinputLog::kinds(summary), "scroll-h");
}

// The time runs from the BEGIN of the first gesture, here a hold, and not from its END or from the
// first scroll of whichever axis.
TEST(LibinputLog, TimesTheFirstVerticalScrollFromTheFirstGesture)
{
    // The horizontal scroll at 2.160 comes before the vertical one at 2.185 and must not stop the
    // clock; the later vertical one at 2.201 must not move it.
    const LibinputLog::Summary summary = LibinputLog::parse(
        " event7   GESTURE_HOLD_BEGIN      +2.040s\t2\n"
        " event7   GESTURE_HOLD_END        +2.160s\t2 cancelled\n"
        " event7   POINTER_SCROLL_FINGER   +2.160s\tvert 0.00/0.0 horiz -2.64/0.0* (finger)\n"
        " event7   POINTER_SCROLL_FINGER   +2.185s\tvert 3.51/0.0* horiz 0.00/0.0 (finger)\n"
        " event7   POINTER_SCROLL_FINGER   +2.201s\tvert 4.39/0.0* horiz 0.00/0.0 (finger)\n");
    // This has to be an ASSERT: the next line dereferences the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(summary.verticalScrollStart);
    // 2.185 - 2.040 = 0.145. Counting from the hold's end would give 0.025, stopping at the
    // horizontal scroll 0.120, and taking the last vertical scroll 0.161. The tolerance is there
    // because these decimals have no exact binary form.
    EXPECT_NEAR(*summary.verticalScrollStart, 0.145, 1e-9);
    // A gesture without a vertical scroll leaves the value empty rather than zero, which would
    // read as an immediate start.
    EXPECT_FALSE(LibinputLog::parse(scrollRight).verticalScrollStart);
}

// Each row is judged by describe()'s whole string, so a line counted under the wrong heading fails
// as surely as one that is missed. The time to the first vertical scroll is not part of that
// string and has its own test.
TEST(LibinputLog, SummarisesEachKindOfLine)
{
    struct Row {
        const char* what;
        std::string lines;
        std::string described;
    };
    // Several rows hold lines that must add nothing. In the wheel row, 15.00 and -1.25 count
    // whatever their sign, but the stop of 0.00 does not, hence "wheel 2" from three lines. A
    // pinch's UPDATE and END leave one PINCH2. The "See https" line after a jump or a range
    // message is not a second one. The jump is recognised with and without the "libinput error:"
    // prefix, and the last row's dropped events, rate limit and palm messages leave every printed
    // count at zero.
    const std::vector<Row> rows{
        {"a scroll that moves both axes, as a slanted swipe makes it",
         " event1   POINTER_SCROLL_FINGER   +15.999s\tvert 8.79/0.0* horiz -13.18/0.0* (finger)\n",
         "scroll-v 1 scroll-h 1 buttons 0 motion 0 gestures -"},
        {"a scroll of one axis while the other rests",
         " event7   POINTER_SCROLL_FINGER   +17.135s\tvert 0.88/0.0* horiz 0.00/0.0 (finger)\n",
         "scroll-v 1 scroll-h 0 buttons 0 motion 0 gestures -"},
        {"a two-finger tap: one press and its release",
         " event1   POINTER_BUTTON          +24.213s\tBTN_RIGHT (273) pressed, seat count: 1\n"
         " event1   POINTER_BUTTON          +24.275s\tBTN_RIGHT (273) released, seat count: 0\n",
         "scroll-v 0 scroll-h 0 buttons 1 motion 0 gestures - releases 1"},
        {"a wheel's detent in high resolution, then a tilt, then a stop of nothing",
         " event6   POINTER_SCROLL_WHEEL    +3.511s\tvert 15.00/120.0* horiz 0.00/0.0 (wheel)\n"
         " event6   POINTER_SCROLL_WHEEL    +3.620s\tvert 0.00/0.0 horiz -1.25/-10.0* (wheel)\n"
         " event6   POINTER_SCROLL_WHEEL    +3.700s\tvert 0.00/0.0* horiz 0.00/0.0 (wheel)\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 0 gestures - wheel 2"},
        {"pointer motion",
         " event7   POINTER_MOTION          +0.026s\t  0.58/  0.38 ( +3.00/ +2.00)\n"
         " event7   POINTER_MOTION          +0.034s\t  1.31/  0.98 ( +4.00/ +3.00)\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 2 gestures -"},
        {"a pinch, only its beginning counted",
         " event7   GESTURE_PINCH_BEGIN     +3.974s\t2\n"
         " event7   GESTURE_PINCH_UPDATE    +3.974s\t2  0.00/-0.15 ( 0.00/-0.44 unaccelerated)  1.02 @  0.07\n"
         " event7   GESTURE_PINCH_END       +10.150s\t2\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 0 gestures PINCH2"},
        {"a three-finger swipe after a hold",
         " event2   GESTURE_HOLD_BEGIN      +0.397s\t2\n"
         " event2   GESTURE_HOLD_END        +0.469s\t2 cancelled\n"
         " event2   GESTURE_SWIPE_BEGIN     +8.671s\t3\n"
         " event2   GESTURE_SWIPE_UPDATE    +8.671s\t3 -3.75/ 0.00 (-5.09/ 0.00 unaccelerated)\n"
         " event2   GESTURE_SWIPE_END       +9.076s\t3\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 0 gestures HOLD2 SWIPE3"},
        {"a touch jump as libinput logs it by default",
         "libinput error: event5  - Apple Inc. Magic Trackpad 2: kernel bug: Touch jump detected and discarded.\n"
         "See https://wayland.freedesktop.org/libinput/doc/1.22.1/touchpad-jumping-cursors.html for details\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 0 gestures - jumps 1"},
        {"a touch jump as --verbose logs it",
         "event7  - DELL097D:00 04F3:311C Touchpad: kernel bug: Touch jump detected and discarded.\n"
         "See https://wayland.freedesktop.org/libinput/doc/1.22.1/touchpad-jumping-cursors.html for details\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 0 gestures - jumps 1"},
        {"a position beyond the axis (logged with --verbose only)",
         "Axis 0x35 value 1280 is outside expected range [-60, 1276]\n"
         "See https://wayland.freedesktop.org/libinput/doc/1.22.1/absolute_coordinate_ranges.html for details\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 0 gestures - out-of-range 1"},
        {"a touch begun in a slot whose touch never ended, as libevdev reports it",
         "libinput error: libevdev: BUG: Device \"DLL0704:01 06CB:76AD Touchpad\" received a double tracking ID 87 "
         "in slot 0.\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 0 gestures - double-ids 1"},
        {"--verbose's own lines, the limit on messages and the device's end",
         "  ... event7  - gesture state GESTURE_STATE_SCROLL → GESTURE_EVENT_PINCH → GESTURE_STATE_PINCH\n"
         "   2: event7  - palm: touch 0 (TOUCH_BEGIN), palm detected (edge)\n"
         "event1  - DLL0704:01 06CB:76AD Touchpad: SYN_DROPPED event - some input events have been lost.\n"
         "libinput error: event7  - DLL0704:01 06CB:76AD Touchpad: WARNING: log rate limit exceeded (5 msgs per "
         "24h). Discarding future messages.\n"
         " event7   DEVICE_REMOVED          DELL097D:00 04F3:311C Touchpad    seat0 default group1  cap:pg  size "
         "150x88mm\n",
         "scroll-v 0 scroll-h 0 buttons 0 motion 0 gestures -"},
    };
    // EXPECT lets the remaining rows run after a failure, and the row's own words say which one it
    // was.
    for (const Row& row : rows)
        EXPECT_EQ(LibinputLog::describe(LibinputLog::parse(row.lines)), row.described) << row.what;
}

TEST(LibinputLog, KindsLeaveOutHoldsAndCounts)
{
    // The summaries are built by hand rather than parsed, so a failure here points at kinds() and
    // not at parse().
    struct Row {
        LibinputLog::Summary summary;
        std::string kinds;
    };
    // Designated initializers must follow the order in which Summary declares its fields; those
    // left out keep their defaults of zero or empty. No gestures and only a hold both give
    // "nothing", 40 scrolls give one word, and two pinches among holds give one PINCH2. The finger
    // count stays in the name. In the last row the swipe began first yet is printed after the
    // pinch, so the output does not follow the order in which gestures began.
    const std::vector<Row> rows{
        {{}, "nothing"},
        {{.gestures = {"HOLD2"}}, "nothing"},
        {{.verticalScrolls = 40, .horizontalScrolls = 2, .buttons = 1, .motion = 3}, "scroll-v scroll-h button motion"},
        {{.gestures = {"HOLD2", "PINCH2", "HOLD2", "PINCH2"}}, "PINCH2"},
        {{.motion = 1, .gestures = {"SWIPE3", "PINCH2"}}, "motion PINCH2 SWIPE3"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LibinputLog::kinds(row.summary), row.kinds);
}

// Two entries of `libinput list-devices`, a touchpad and Brisko's copy of it
// (the same but for the node and the group); lines keep their trailing blanks.
const char* const touchpadAndCopy = "Device:           DLL0704:01 06CB:76AD Touchpad\n"
                                    "Kernel:           /dev/input/event1\n"
                                    "Group:            5\n"
                                    "Seat:             seat0, default\n"
                                    "Size:             101x57mm\n"
                                    "Capabilities:     pointer gesture\n"
                                    "Tap-to-click:     disabled\n"
                                    "Scroll methods:   *two-finger edge \n"
                                    "Click methods:    *button-areas clickfinger \n"
                                    "Disable-w-typing: enabled\n"
                                    "Disable-w-trackpointing: enabled\n"
                                    "Accel profiles:   flat *adaptive\n"
                                    "Rotation:         n/a\n"
                                    "\n"
                                    "Device:           DLL0704:01 06CB:76AD Touchpad\n"
                                    "Kernel:           /dev/input/event7\n"
                                    "Group:            11\n"
                                    "Seat:             seat0, default\n"
                                    "Size:             101x57mm\n"
                                    "Capabilities:     pointer gesture\n"
                                    "Tap-to-click:     disabled\n"
                                    "Scroll methods:   *two-finger edge \n"
                                    "Click methods:    *button-areas clickfinger \n"
                                    "Disable-w-typing: enabled\n"
                                    "Disable-w-trackpointing: enabled\n"
                                    "Accel profiles:   flat *adaptive\n"
                                    "Rotation:         n/a\n"
                                    "\n";

TEST(LibinputLog, ReadsEachDeviceOfTheListByField)
{
    // A blank line closes each entry, and the text also ends with one, which must not produce a
    // third, empty entry.
    const std::vector<LibinputLog::DeviceEntry> entries = LibinputLog::parseDeviceList(touchpadAndCopy);
    // The indexing below would run past the end of a shorter vector, so the test stops here if the
    // count is wrong.
    ASSERT_EQ(entries.size(), 2u);
    // The padding after the colon is not part of the value. at() throws on a missing field, which
    // fails the test, and unlike operator[] it works on a const map.
    EXPECT_EQ(entries[0].at("Kernel"), "/dev/input/event1");
    EXPECT_EQ(entries[1].at("Kernel"), "/dev/input/event7");
    // This name is longer than the column the others are padded to, so the value can't be found at
    // a fixed position in the line.
    EXPECT_EQ(entries[1].at("Disable-w-trackpointing"), "enabled");
    // Only the blanks before the value go; the one at its end is kept.
    EXPECT_EQ(entries[0].at("Scroll methods"), "*two-finger edge ");
    // Copies, because the fields that differ are erased below and the entries are const.
    LibinputLog::DeviceEntry source = entries[0];
    LibinputLog::DeviceEntry copy = entries[1];
    // The node (event1 and event7) and the group (5 and 11) are the two fields in which the
    // entries differ.
    for (const char* own : {"Kernel", "Group"}) {
        source.erase(own);
        copy.erase(own);
    }
    // Comparing whole maps covers names as well as values, so a field read in just one of the
    // entries fails too.
    EXPECT_EQ(source, copy);
}

// A lid switch, a clickpad and Brisko's copy of it in one `debug-events
// --verbose`, as the pairings VM printed it: messages of three kinds among the
// events of two devices.
const char* const lidAndCopy = "event1  - Lid Switch: is tagged by udev as: Switch\n"
                               "  ... event2  - palm: pressure threshold is 130\n"
                               "  ... event4  - lid: activated for SynPS/2 Synaptics TouchPad<->Lid Switch\n"
                               "-event1   DEVICE_ADDED            Lid Switch                        seat0 default group1  cap:S\n"
                               "-event1   SWITCH_TOGGLE           +3.041s\tswitch lid state 1\n"
                               "   2: event4  - lid: suspending touchpad\n"
                               "  13: event4  - lid: resume touchpad\n"
                               "-event4   POINTER_MOTION          +4.166s\t  4.24/  0.00 (+19.00/ +0.00)\n"
                               " event4   POINTER_MOTION          +4.179s\t  6.77/  0.00 (+27.00/ +0.00)\n";

TEST(LibinputLog, ReadsMessagesByTheDeviceThatLoggedThem)
{
    // Five of the nine lines are messages. What precedes the node is dropped, whether nothing,
    // "..." or a counter such as "13:", and so is the dash after it. Later colons stay in the
    // text, as in "lid: activated for". The four event lines have no dash after the node and give
    // no message.
    const std::vector<LibinputLog::Message> expected{
        {"event1", "Lid Switch: is tagged by udev as: Switch"},
        {"event2", "palm: pressure threshold is 130"},
        {"event4", "lid: activated for SynPS/2 Synaptics TouchPad<->Lid Switch"},
        {"event4", "lid: suspending touchpad"},
        {"event4", "lid: resume touchpad"},
    };
    // Order counts in this comparison: the messages come out as they were logged, not grouped by
    // device.
    EXPECT_EQ(LibinputLog::messages(lidAndCopy), expected);
}

TEST(LibinputLog, KeepsTheEventsOfOneDeviceAmongSeveral)
{
    // One of event4's two motion lines starts with "-" and the other with a blank, so the node has
    // to be matched after either.
    EXPECT_EQ(LibinputLog::parse(LibinputLog::eventsOf(lidAndCopy, "event4")).motion, 2);
    // event1 has event lines of its own, an added device and a switch toggle, but no motion; a
    // count above 0 would mean event4's lines had leaked in.
    EXPECT_EQ(LibinputLog::parse(LibinputLog::eventsOf(lidAndCopy, "event1")).motion, 0);
    // event2 appears only in a message, and messages are not events, so nothing is left.
    EXPECT_EQ(LibinputLog::eventsOf(lidAndCopy, "event2"), "");
}

} // namespace
