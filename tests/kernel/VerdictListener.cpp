/*
 * Forwards each finished test to the Verdicts member as "Suite.Test", then closes the tally.
 */
#include "VerdictListener.h"

VerdictListener::VerdictListener(std::ostream& out)
    : verdicts(out)
{
}

void VerdictListener::OnTestEnd(const testing::TestInfo& test)
{
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    const testing::TestResult& result = *test.result();
    // Asked first: Passed() is false for a skipped test, which would otherwise count as failed.
    if (result.Skipped())
        verdicts.skip(name);
    else
        verdicts.verdict(result.Passed(), name);
}

void VerdictListener::OnTestProgramEnd(const testing::UnitTest&)
{
    verdicts.finish();
}
