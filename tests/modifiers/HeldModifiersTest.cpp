// The keys down on a keyboard, as EVIOCGKEY reports them, read as the four
// modifiers: both keys of each, and no lock.

#include "CaseName.h"

#include "platform/linux/modifiers/ModifierReply.h"
#include "platform/linux/modifierservice/HeldModifiers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<unsigned> down;
    std::uint8_t held;

    // GoogleTest finds this friend by argument lookup and prints a failing case by its name.
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

using namespace ModifierReply;

// Each modifier appears through its left and its right key alone, and AllFour mixes the sides.
// KEY_MAX sets the highest bit the key state has to hold.
const Case cases[] = {
    {"Nothing", {}, 0},
    {"LeftShift", {KEY_LEFTSHIFT}, shift},
    {"RightShift", {KEY_RIGHTSHIFT}, shift},
    {"LeftControl", {KEY_LEFTCTRL}, control},
    {"RightControl", {KEY_RIGHTCTRL}, control},
    {"LeftAlt", {KEY_LEFTALT}, alt},
    {"AltGrCountsAsAlt", {KEY_RIGHTALT}, alt},
    {"LeftSuper", {KEY_LEFTMETA}, super},
    {"RightSuper", {KEY_RIGHTMETA}, super},
    {"CapsLockIsNoModifier", {KEY_CAPSLOCK}, 0},
    {"LettersAndArrowsAreNone", {KEY_A, KEY_LEFT, KEY_COMPOSE, KEY_FN}, 0},
    {"AllFour", {KEY_LEFTSHIFT, KEY_RIGHTCTRL, KEY_LEFTALT, KEY_RIGHTMETA}, shift | control | alt | super},
    {"HighestKeyIsNone", {KEY_MAX}, 0},
};

class HeldModifiersTest : public testing::TestWithParam<Case> {};

TEST_P(HeldModifiersTest, ReadsTheKeyState)
{
    // The braces clear every word, so only the keys listed in the case read as down.
    HeldModifiers::KeyState keys{};
    // Each code picks a word and a bit in it. With 64-bit longs KEY_RIGHTMETA, 126, lands in word
    // 1 at bit 62, a shift that needs 1UL rather than a plain int.
    for (const unsigned code : GetParam().down)
        keys[code / HeldModifiers::longBits] |= 1UL << (code % HeldModifiers::longBits);
    EXPECT_EQ(HeldModifiers::fromKeyState(keys), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldModifiersTest, testing::ValuesIn(cases), caseName<Case>);

} // namespace
