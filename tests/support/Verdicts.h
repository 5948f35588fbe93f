#pragma once

#include <ostream>
#include <string>

// The result lines of a suite that runs on several platforms, each naming
// the platform, so that a failure read anywhere says where it happened:
//   PASS  [trixie] what
//         detail
//   [trixie] 12 passed, 1 failed
// Single-threaded; prints as it goes.
class Verdicts {
public:
    explicit Verdicts(std::ostream& out);
    Verdicts(std::ostream& out, std::string platform);

    // One check's verdict, with DETAIL under it when there is one. A check
    // marked with KNOWN_FAULT (known and filed) that fails is reported as
    // KNOWN and not counted; one that passes is a failure, so the mark goes
    // once the fault is mended.
    void verdict(bool ok, const std::string& what, const std::string& detail = {},
                 const std::string& knownFault = {});
    // A check that could not be made here, and why: reported, not counted.
    void skip(const std::string& what);
    // The closing lines, the known faults' count and "N passed, N failed";
    // the number of failures.
    int finish();

    const std::string& platform() const { return platform_; }
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    int known() const { return known_; }

private:
    std::ostream& out;
    std::string platform_;
    int passed_ = 0;
    int failed_ = 0;
    int known_ = 0;
};

// For a suite that cannot make its checks: the one failed verdict, for what
// it needed (WHAT, with DETAIL), and the closing lines; a failing exit status.
int failedToStart(std::ostream& out, const std::string& what, const std::string& detail = {});
