// Which device a copy's properties come from: the one device whose name, ids
// and physical path the copy shows behind Brisko's mark, and only when Brisko
// would take it.

#include "platform/linux/copies/CopyOriginal.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using CopyOriginal::Candidate;
using CopyOriginal::Identity;

// A Logitech G502 on a USB port, as sysfs shows it.
Identity g502()
{
    // Every case starts from this one identity and changes what it is about, so a wrong result
    // points at the changed field.
    return {.name = "Logitech G502 HERO Gaming Mouse",
            .phys = "usb-0000:00:14.0-2/input0",
            .bus = "0003",
            .vendor = "046d",
            .product = "c08b",
            .version = "0111"};
}

// Builds what a copy shows of its original: name and ids stay as they are, and only the path gets
// the mark in front. Here "usb-0000:00:14.0-2/input0" becomes
// "brisko-clone/usb-0000:00:14.0-2/input0".
Identity copyOf(Identity original)
{
    original.phys = "brisko-clone/" + original.phys;
    return original;
}

// Candidates are taken and initialized unless a test says otherwise, so a refusal comes from the
// identity alone. There is no parameter for initialized: the udev test clears it afterwards.
Candidate node(const char* name, Identity identity, bool taken = true)
{
    return {.node = name, .identity = std::move(identity), .taken = taken, .initialized = true};
}

// Works on its own copy of the identity, so a change made for one case can't leak into the next.
Identity with(Identity identity, const std::function<void(Identity&)>& change)
{
    change(identity);
    return identity;
}

// Ids and path are still the mouse's. A copy of this matches its candidate in every field and the
// candidate is marked as taken, so only the name can be the reason to refuse it.
Identity briskoNamed()
{
    return with(g502(), [](Identity& i) { i.name = "Brisko frame keys"; });
}

TEST(CopyOriginal, TheOneDeviceTheCopyShowsLendsItsProperties)
{
    // This copy is also listed as a candidate, event9: its own path carries the mark, so it must
    // not be found as its own original.
    const Identity copy = copyOf(g502());
    const struct Case {
        const char* what;
        std::vector<Candidate> candidates;
        // An index into candidates, not an event number: in the first case 1 means event5. Empty
        // means that nothing may be chosen.
        std::optional<std::size_t> chosen;
        // The copy to look up. Only the last case replaces it, because its original has another
        // name.
        Identity copy = copyOf(g502());
    } cases[] = {
        {"the original among other devices",
         {node("event2", with(g502(), [](Identity& i) { i.phys = "usb-0000:00:14.0-3/input0"; })),
          node("event5", g502()), node("event9", copy)},
         1},
        {"the original's other node on the same port (its keyboard part)",
         {node("event4", g502()),
          node("event6", with(g502(), [](Identity& i) { i.phys = "usb-0000:00:14.0-2/input1"; }), false)},
         0},
        {"none left: the original was unplugged", {node("event9", copy)}, std::nullopt},
        {"another name", {node("event5", with(g502(), [](Identity& i) { i.name = "Logitech G502"; }))}, std::nullopt},
        {"another bus", {node("event5", with(g502(), [](Identity& i) { i.bus = "0005"; }))}, std::nullopt},
        {"another vendor", {node("event5", with(g502(), [](Identity& i) { i.vendor = "046e"; }))}, std::nullopt},
        {"another product", {node("event5", with(g502(), [](Identity& i) { i.product = "c08c"; }))}, std::nullopt},
        {"another version", {node("event5", with(g502(), [](Identity& i) { i.version = "0112"; }))}, std::nullopt},
        {"a path that only starts alike",
         {node("event5", with(g502(), [](Identity& i) { i.phys += "/input0"; }))},
         std::nullopt},
        {"two alike in every way", {node("event5", g502()), node("event7", g502())}, std::nullopt},
        {"two alike, one of them not taken", {node("event5", g502()), node("event7", g502(), false)}, std::nullopt},
        {"a device Brisko does not take (a keyboard)", {node("event5", g502(), false)}, std::nullopt},
        {"Brisko's own device, by its name", {node("event5", briskoNamed())}, std::nullopt, copyOf(briskoNamed())},
    };
    for (const auto& c : cases) {
        const CopyOriginal::Choice choice = CopyOriginal::choose(c.copy, c.candidates);
        EXPECT_EQ(choice.original, c.chosen) << c.what;
        // A choice and a problem exclude each other: each refusal must come with a text that says
        // why, and a success must leave it empty.
        EXPECT_EQ(choice.problem.empty(), c.chosen.has_value()) << c.what << ": " << choice.problem;
    }
}

TEST(CopyOriginal, AnOriginalStillInUdevsRulesLendsNothingYet)
{
    // The same candidate is chosen in the cases above. Only the cleared flag differs, so the
    // refusal must come from it.
    Candidate original = node("event5", g502());
    original.initialized = false;
    const CopyOriginal::Choice choice = CopyOriginal::choose(copyOf(g502()), {original});
    EXPECT_FALSE(choice.original);
    // The text has to name udev, which tells this refusal from one where no device matched.
    EXPECT_NE(choice.problem.find("udev"), std::string::npos) << choice.problem;
}

// Only the mark at the start makes a copy: a device without it is nobody's
// copy, even when a device of the same name and ids exists.
TEST(CopyOriginal, OnlyACopyHasAnOriginal)
{
    // In turn: no mark at all, the mark further inside the path, the mark without its slash, and
    // the mark with a capital letter.
    for (const std::string phys : {"usb-0000:00:14.0-2/input0", "usb-brisko-clone/0000:00:14.0-2/input0",
                                   "brisko-clone", "Brisko-clone/usb-0000:00:14.0-2/input0"}) {
        const Identity device = with(g502(), [&](Identity& i) { i.phys = phys; });
        EXPECT_FALSE(CopyOriginal::originalIdentity(device)) << phys;
        // The candidate has the same name and ids, and for the first path even the same physical
        // path, so a lookup that skipped the check for the mark would find it.
        const CopyOriginal::Choice choice = CopyOriginal::choose(device, {node("event5", g502())});
        EXPECT_FALSE(choice.original) << phys;
    }
    // Taking the mark off must give back the whole identity, not just the path.
    EXPECT_EQ(CopyOriginal::originalIdentity(copyOf(g502())), g502());
    // An original without a physical path, as some virtual devices are.
    const Identity bare = with(g502(), [](Identity& i) { i.phys.clear(); });
    // The copy's path is then just "brisko-clone/". With the mark taken off, it is empty and has
    // to match the candidate's empty path, while "brisko-clone" without the slash is refused
    // above.
    EXPECT_EQ(CopyOriginal::choose(copyOf(bare), {node("event5", bare)}).original, 0U);
}

} // namespace
