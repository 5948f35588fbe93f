#pragma once

#include "Verdicts.h"

#include <gtest/gtest.h>

// Adds a result line naming the platform for every test of a program, and
// its closing count, to googletest's own report: the kernel test runs on
// each platform's kernel.
class VerdictListener : public testing::EmptyTestEventListener {
public:
    explicit VerdictListener(std::ostream& out);

    void OnTestEnd(const testing::TestInfo& test) override;
    void OnTestProgramEnd(const testing::UnitTest& unit) override;

private:
    Verdicts verdicts;
};
