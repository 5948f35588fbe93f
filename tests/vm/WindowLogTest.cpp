// The reader of xev's output, on the host: a misread here would make every
// desktop case in the VM count wrong.

#include "WindowLog.h"

#include <gtest/gtest.h>

namespace {

using Kind = WindowLog::Event::Kind;

// As xev writes it: a blank line before each event, so a read that starts
// where the last one ended begins with one.
const char* const rollAndClick = R"(
KeyPress event, serial 35, synthetic NO, window 0x400001,
    root 0x547, subw 0x0, time 44181, (300,170), root:(325,233),
    state 0x0, keycode 114 (keysym 0xff53, Right), same_screen YES,
    XLookupString gives 0 bytes: 
    XmbLookupString gives 0 bytes: 
    XFilterEvent returns: False

KeyRelease event, serial 35, synthetic NO, window 0x400001,
    root 0x547, subw 0x0, time 44182, (300,170), root:(325,233),
    state 0x0, keycode 114 (keysym 0xff53, Right), same_screen YES,
    XLookupString gives 0 bytes: 
    XFilterEvent returns: False

MotionNotify event, serial 38, synthetic NO, window 0x400001,
    root 0x547, subw 0x0, time 49844, (300,170), root:(325,233),
    state 0x0, is_hint 0, same_screen YES

MotionNotify event, serial 38, synthetic NO, window 0x400001,
    root 0x547, subw 0x0, time 49845, (301,170), root:(326,233),
    state 0x0, is_hint 0, same_screen YES

ButtonPress event, serial 38, synthetic NO, window 0x400001,
    root 0x547, subw 0x0, time 44195, (300,170), root:(325,233),
    state 0x0, button 7, same_screen YES

ButtonRelease event, serial 38, synthetic NO, window 0x400001,
    root 0x547, subw 0x0, time 44195, (300,170), root:(325,233),
    state 0x1000, button 7, same_screen YES

MappingNotify event, serial 38, synthetic NO, window 0x0,
    request MappingKeyboard, first_keycode 8, count 248

ButtonPress event, serial 38, synthetic NO, window 0x400001,
    root 0x547, subw 0x0, time 44199, (300,170), root:(325,233),
    state 0x0, button 7, same_screen YES
)";

TEST(WindowLog, ReadsEveryEventOfAReadThatStartsWithABlankLine)
{
    const std::vector<WindowLog::Event> expected{
        {Kind::keyPress, "Right"}, {Kind::keyRelease, "Right"}, {Kind::motion, ""},
        {Kind::motion, ""},        {Kind::buttonPress, "7"},    {Kind::buttonRelease, "7"},
        {Kind::buttonPress, "7"},
    };
    EXPECT_EQ(WindowLog::parse(rollAndClick), expected);
}

TEST(WindowLog, SummarisesPressesAndMotionInOrder)
{
    struct Row {
        std::vector<WindowLog::Event> events;
        std::string summary;
    };
    const std::vector<Row> rows{
        {{}, ""},
        {{{Kind::keyPress, "Right"}, {Kind::keyRelease, "Right"}, {Kind::keyPress, "Right"}}, "Right*2"},
        {{{Kind::motion, ""}, {Kind::motion, ""}, {Kind::buttonPress, "1"}, {Kind::buttonRelease, "1"}}, "motion b1"},
        {{{Kind::buttonPress, "7"}, {Kind::keyPress, "Left"}, {Kind::buttonPress, "7"}}, "b7 Left b7"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WindowLog::summary(row.events), row.summary);
}

} // namespace
