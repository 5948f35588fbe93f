/*
 * Runs the replay program as a separate process and compares its exit status, output and error
 * text with fixed strings. A good trace gives status 0 and one line per sample; a bad line stops
 * the run with status 2 and a message naming that line, after the samples before it have been
 * printed. Traces are handed over as text or as a file named on the command line.
 */
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A trackpad swipe, a refused wheel roll, then a wheel roll with the speed
// doubled half-way through.
const char* const trace = R"(# recorded trace
0.00 128 0  0  0 1 0 1
0.01 1   0 -5  0 1 0 1

0.02 2   0 -5  0 1 0 1
0.03 2   0 -5  0 1 0 1
0.04 4   0  0  0 1 0 1
0.05 0   1 -30 0 1 0 1
1.00 0   0 -4  0 1 0 0
1.01 0   0 -4  0 1 0 1
2.00	0	0	-4	0	1	0	1
set mouse.speed 2
2.01 0   0 -4  0 1 0 1
2.02 0   0  0 -3 1 0 1
)";

TEST(BriskoReplay, PrintsOneLinePerSample)
{
    const ProgramRun run = runProgram(BRISKO_REPLAY_BINARY, {}, trace);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Eleven samples give eleven lines; the comment, blank and set lines give none. The sample at
    // 1.00 has 0 in its last field and passes, and the one at 1.01 passes too although it is
    // allowed.
    EXPECT_EQ(run.out, "pass 0 1\n"
                       "stripHorizontal 0 1\n"
                       "consume 1 0\n"
                       "consume 0 0\n"
                       "consume 0 0\n"
                       "consume 0 0\n"
                       "pass 0 1\n"
                       "pass 0 0\n"
                       "consume 0 1\n"
                       "consume 1 0\n"
                       "pass 0 0\n");
    EXPECT_EQ(run.err, "");
}

struct MalformedCase {
    const char* name;
    std::string line;
    std::string message;

    // Makes a failure report show the trace line in place of the struct's bytes.
    friend void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.line; }
};

class MalformedTrace : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTrace, StopsAtTheLineWithItsNumber)
{
    const std::string input = "0 0 0 -8 0 0 0 1\n# note\n" + GetParam().line + "\n0 0 0 -8 0 0 0 1\n";
    const ProgramRun run = runProgram(BRISKO_REPLAY_BINARY, {}, input);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "consume 8 1\n");
    EXPECT_NE(run.err.find("line 3: " + GetParam().message), std::string::npos) << run.err;
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedTrace,
    testing::Values(MalformedCase{"tooFewFields", "0 0 0 -8 0 0 0", "a sample needs 8 fields"},
                    MalformedCase{"tooManyFields", "0 0 0 -8 0 0 0 1 1", "a sample needs 8 fields"},
                    MalformedCase{"badTime", "zero 0 0 -8 0 0 0 1", "time must be a decimal number"},
                    MalformedCase{"fractionalPhase", "0 1.5 0 -8 0 0 0 1", "phase must be a signed integer"},
                    MalformedCase{"trailingJunk", "0 0 0 -8x 0 0 0 1", "dx must be a decimal number"},
                    MalformedCase{"flagNotBinary", "0 0 0 -8 0 2 0 1", "continuous must be 0 or 1"},
                    MalformedCase{"unknownKey", "set mouse.sped 2", "unknown setting 'mouse.sped'"},
                    MalformedCase{"badSpeed", "set trackpad.speed fast", "setting trackpad.speed takes a decimal"},
                    MalformedCase{"badFlagSetting", "set mouse.reverse yes", "setting mouse.reverse takes 0 or 1"},
                    MalformedCase{"settingWithoutValue", "set mouse.reverse", "a setting needs exactly 3 fields"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BriskoReplay, ReadsANamedFileAndExplainsItself)
{
    const ProgramRun help = runProgram(BRISKO_REPLAY_BINARY, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("time phase momentumPhase dx dy continuous modified allowed"), std::string::npos);

    const ProgramRun missing = runProgram(BRISKO_REPLAY_BINARY, {"/nonexistent/trace"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.err.find("cannot open /nonexistent/trace"), std::string::npos);

    const ProgramRun file = runProgram(BRISKO_REPLAY_BINARY, {BRISKO_TRACKER_GOLDEN});
    EXPECT_EQ(file.exitStatus, 2);
    EXPECT_NE(file.err.find("line 1: "), std::string::npos);
}

} // namespace
