#include "Verdicts.h"

#include "TestPlatform.h"

#include <iomanip>
#include <utility>

Verdicts::Verdicts(std::ostream& stream)
    : Verdicts(stream, testPlatform())
{
}

Verdicts::Verdicts(std::ostream& stream, std::string platform)
    : out(stream)
    , platform_(std::move(platform))
{
}

void Verdicts::verdict(bool ok, const std::string& what, const std::string& detail, const std::string& knownFault)
{
    std::string word = ok ? "PASS" : "FAIL";
    std::string note;
    if (!knownFault.empty()) {
        word = ok ? "FAIL" : "KNOWN";
        note = ok ? "passes now: drop the mark of " + knownFault : knownFault;
    }
    (word == "PASS" ? passed_ : word == "KNOWN" ? known_ : failed_) += 1;
    out << std::left << std::setw(6) << word << '[' << platform_ << "] " << what << '\n';
    if (!detail.empty())
        out << "      " << detail << '\n';
    if (!note.empty())
        out << "      " << note << '\n';
    out.flush();
}

void Verdicts::skip(const std::string& what)
{
    out << "SKIP  [" << platform_ << "] " << what << std::endl;
}

int Verdicts::finish()
{
    if (known_ > 0)
        out << '[' << platform_ << "] " << known_ << " known faults, each filed\n";
    out << '[' << platform_ << "] " << passed_ << " passed, " << failed_ << " failed" << std::endl;
    return failed_;
}

int failedToStart(std::ostream& out, const std::string& what, const std::string& detail)
{
    Verdicts verdicts(out);
    verdicts.verdict(false, what, detail);
    verdicts.finish();
    return 1;
}
