// The VM suites' result lines: each names its platform, and a check marked
// with a known fault counts as the mark says.

#include "TestPlatform.h"
#include "Verdicts.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One row: the name given from outside, the text of the release file, and the platform expected
// from the two.
struct PlatformCase {
    const char* what;
    const char* named; // BRISKO_PLATFORM, null when unset
    const char* osRelease;
    const char* platform;
};

TEST(TestPlatform, NamesTheRootsReleaseElseTheMachines)
{
    // ID and VERSION_ID make the expected "debian-12": the quotes around 12 go, and the unquoted
    // ID is taken as it stands.
    const char* const bookworm = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                 "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nVERSION_CODENAME=bookworm\nID=debian\n";
    // sid's file has no number.
    const char* const sid = "PRETTY_NAME=\"Debian GNU/Linux forky/sid\"\nNAME=\"Debian GNU/Linux\"\n"
                            "VERSION_CODENAME=forky\nID=debian\n";
    // A given name wins over the file, but an empty one counts as unset. Without VERSION_ID the
    // code name takes its place, and an empty file leaves just "linux".
    const PlatformCase cases[] = {
        {"the root's release, whatever the file says", "trixie", bookworm, "trixie"},
        {"the machine's own, unset", nullptr, bookworm, "debian-12"},
        {"the machine's own, set empty", "", bookworm, "debian-12"},
        {"a release with no number, by its code name", nullptr, sid, "debian-forky"},
        {"quotes of either kind", nullptr, "ID='debian'\nVERSION_ID='13'\n", "debian-13"},
        {"no file", nullptr, "", "linux"},
    };
    for (const PlatformCase& c : cases) {
        // Reading uses a stream up, so each row gets a fresh one.
        std::istringstream osRelease(c.osRelease);
        EXPECT_EQ(testPlatform(c.named, osRelease), c.platform) << c.what;
    }
}

// One call of verdict with the exact text it must print and the three counts it must leave.
struct VerdictCase {
    const char* what;
    bool ok;
    // Empty when the check carries no mark.
    const char* knownFault;
    const char* lines;
    int passed;
    int failed;
    int known;
};

TEST(Verdicts, EachLineNamesThePlatformAndAKnownFaultCountsAsMarked)
{
    // The four combinations of result and mark. A marked check that passes counts as a failure, so
    // a mark cannot outlive its fault unnoticed.
    const VerdictCase cases[] = {
        {"a pass", true, "", "PASS  [sid] roll\n      detail\n", 1, 0, 0},
        {"a failure", false, "", "FAIL  [sid] roll\n      detail\n", 0, 1, 0},
        {"a known fault that fails", false, "fault 7", "KNOWN [sid] roll\n      detail\n      fault 7\n", 0, 0, 1},
        {"a known fault that passes", true, "fault 7",
         "FAIL  [sid] roll\n      detail\n      passes now: drop the mark of fault 7\n", 0, 1, 0},
    };
    for (const VerdictCase& c : cases) {
        std::ostringstream out;
        // New for each row, so the counts start from zero and exactly one of them becomes 1.
        Verdicts verdicts(out, "sid");
        verdicts.verdict(c.ok, "roll", "detail", c.knownFault);
        EXPECT_EQ(out.str(), c.lines) << c.what;
        EXPECT_EQ(verdicts.passed(), c.passed) << c.what;
        EXPECT_EQ(verdicts.failed(), c.failed) << c.what;
        EXPECT_EQ(verdicts.known(), c.known) << c.what;
    }
}

// Runs one check of each kind through a single object, to show that the closing lines add them up.
TEST(Verdicts, ClosingLinesNameThePlatform)
{
    std::ostringstream out;
    Verdicts verdicts(out, "trixie");
    verdicts.verdict(true, "one");
    // The empty detail prints no line of its own: the fault follows the result line directly.
    verdicts.verdict(false, "two", "", "fault 3");
    // Printed, but in neither of the closing counts.
    verdicts.skip("three: uinput cannot make it");
    verdicts.verdict(false, "four");
    // Only "four" counts as failed; the known fault "two" has its own closing line and does not
    // raise the result.
    EXPECT_EQ(verdicts.finish(), 1);
    EXPECT_EQ(out.str(), "PASS  [trixie] one\n"
                         "KNOWN [trixie] two\n      fault 3\n"
                         "SKIP  [trixie] three: uinput cannot make it\n"
                         "FAIL  [trixie] four\n"
                         "[trixie] 1 known faults, each filed\n"
                         "[trixie] 1 passed, 1 failed\n");
}

} // namespace
