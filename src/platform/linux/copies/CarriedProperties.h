#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which of an original's udev properties its copy carries, and how they are
// printed for udev's IMPORT{program}, which reads KEY=value lines.
//
// Everything travels except what the list below names. The desktop reads an
// open set: libinput adds keys from release to release (LIBINPUT_ATTR_*,
// MODEL_*, ID_INTEGRATION), the hardware database takes whatever its entries
// say, Xorg's and the compositors' match rules read ID_VENDOR*, ID_MODEL* and
// more. A list of what to carry would fall behind each of them and lose
// exactly the detail that makes the copy behave as its original. What must
// not travel is a short, closed kind: the node's own identity (its paths,
// numbers and udev's bookkeeping), and whatever places a device in a seat, a
// session or a service, since anyone at seat 0 with /dev/uinput can make a
// device that claims to be a copy.
namespace CarriedProperties {

using Property = std::pair<std::string, std::string>;

// Whether the key is one the copy takes from its original.
bool carries(std::string_view key);

// The import text for the original's properties: one KEY=value line each for
// those carried and printable as they stand, and a line that takes the key
// away (KEY='') for each carried key the copy has now and the original lacks,
// such as a hardware database entry that a rule removed from the original
// but the copy's own lookup found again. All within udev's limit on a
// program's output. `left` gets the keys left out and why, for the log.
struct Import {
    std::string text;
    std::vector<std::string> left;
};
Import render(const std::vector<Property>& original, const std::vector<std::string>& copyKeys = {});

} // namespace CarriedProperties
