// Run by udev on each of Brisko's copies of an input device, as
//   IMPORT{program}="brisko-copy-properties %k"
// after the rules that compute properties from the copy itself: prints the
// original's udev properties as KEY=value lines, and takes away those the
// copy found for itself that the original lacks, so that the desktop reads
// the copy as it read the original. Prints nothing when the original cannot
// be told for sure, and says why on stderr, which udev logs.

#include "platform/linux/copies/CarriedProperties.h"
#include "platform/linux/copies/CopyOriginal.h"
#include "platform/linux/copies/UdevInputNodes.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

bool isEventNode(const std::string& name)
{
    return name.size() > 5 && name.starts_with("event")
        && std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The copy's properties as the rules so far have left them: udev hands a
// program the event's properties as its environment.
std::vector<std::string> keysNow()
{
    std::vector<std::string> keys;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        keys.emplace_back(text.substr(0, text.find('=')));
    }
    return keys;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !isEventNode(argv[1])) {
        std::cerr << "usage: brisko-copy-properties eventN\n";
        return 2;
    }
    const std::string copy = argv[1];
    const UdevInputNodes nodes;
    if (!nodes.ready()) {
        std::cerr << "brisko-copy-properties: no udev\n";
        return 1;
    }
    const std::optional<CopyOriginal::Identity> identity = nodes.identity(copy);
    if (!identity) {
        std::cerr << "brisko-copy-properties: " << copy << " is gone\n";
        return 0;
    }
    const std::vector<CopyOriginal::Candidate> candidates = nodes.candidates(copy);
    const CopyOriginal::Choice choice = CopyOriginal::choose(*identity, candidates);
    if (!choice.original) {
        std::cerr << "brisko-copy-properties: " << copy << " carries nothing: " << choice.problem << '\n';
        return 0;
    }
    const std::string& original = candidates[*choice.original].node;
    const CarriedProperties::Import import = CarriedProperties::render(nodes.properties(original), keysNow());
    for (const std::string& left : import.left)
        std::cerr << "brisko-copy-properties: " << copy << " does not carry " << original << "'s " << left << '\n';
    std::cout << import.text << std::flush;
    return std::cout ? 0 : 1;
}
