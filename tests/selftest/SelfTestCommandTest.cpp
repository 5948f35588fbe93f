#include "RunProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string golden()
{
    std::ifstream file(BRISKO_TRACKER_GOLDEN);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(SelfTestCommand, TrackerPrintsEveryCaseInOrderAndPasses)
{
    const ProgramRun run = runProgram(BRISKO_BINARY, {"--selftest-tracker"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, golden());
    EXPECT_EQ(run.err, "");
}

TEST(SelfTestCommand, ArgumentsBeforeTheRequestAreIgnored)
{
    const ProgramRun run = runProgram(BRISKO_BINARY, {"-v", "selftest-x", "--selftest-tracker", "--selftest-nope"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, golden());
}

struct UnknownCase {
    std::vector<std::string> arguments;
    std::string output;

    friend void PrintTo(const UnknownCase& c, std::ostream* out) { *out << c.output; }
};

class UnknownSelfTest : public testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownSelfTest, FirstRequestDecidesAndUnknownExitsWithTwo)
{
    const ProgramRun run = runProgram(BRISKO_BINARY, GetParam().arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UnknownSelfTest,
    testing::Values(UnknownCase{{"--selftest-"}, "unknown selftest --selftest-\n"},
                    UnknownCase{{"--selftest-trackerX"}, "unknown selftest --selftest-trackerX\n"},
                    UnknownCase{{"--selftest-Tracker"}, "unknown selftest --selftest-Tracker\n"},
                    UnknownCase{{"x", "--selftest-mouse", "--selftest-tracker"}, "unknown selftest --selftest-mouse\n"}));

} // namespace
