#pragma once

#include <optional>
#include <string>
#include <vector>

// Which device a copy was made from, told by what the copy itself shows: a
// copy keeps its original's name, bus, vendor, product and version, and its
// physical path is the original's behind Brisko's mark. Nothing here reads the
// system; the caller lists the event nodes.
namespace CopyOriginal {

// What an input device says of itself in sysfs, compared as text.
struct Identity {
    std::string name;
    std::string phys;
    std::string bus;
    std::string vendor;
    std::string product;
    std::string version;

    bool operator==(const Identity&) const = default;
};

// An event node that may be the original.
struct Candidate {
    std::string node; // "event4"
    Identity identity;
    bool taken = false;       // Brisko's classifier takes it: a pointer with a side wheel, or a touchpad
    bool initialized = false; // udev finished its rules on it, so its properties are final
};

// The identity the copy's original has: its physical path without the mark;
// nothing when `copy` carries no mark.
std::optional<Identity> originalIdentity(const Identity& copy);

// The one candidate the copy was made from, or why there is none.
struct Choice {
    std::optional<std::size_t> original; // index into the candidates
    std::string problem;                 // what went wrong, for the log, when there is none
};

Choice choose(const Identity& copy, const std::vector<Candidate>& candidates);

} // namespace CopyOriginal
