#include "platform/linux/copies/CopyOriginal.h"

#include "platform/linux/input/DeviceClassifier.h"

namespace CopyOriginal {

std::optional<Identity> originalIdentity(const Identity& copy)
{
    const std::string_view mark = DeviceClassifier::copyPhysPrefix;
    if (!copy.phys.starts_with(mark))
        return std::nullopt;
    Identity original = copy;
    original.phys.erase(0, mark.size());
    return original;
}

Choice choose(const Identity& copy, const std::vector<Candidate>& candidates)
{
    const std::optional<Identity> wanted = originalIdentity(copy);
    if (!wanted)
        return {std::nullopt, "\"" + copy.phys + "\" is not the physical path of a copy"};
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // A copy of a copy would carry the mark twice; Brisko's own devices
        // never count as originals, whatever they claim to be.
        const Identity& identity = candidates[i].identity;
        if (identity == *wanted && !DeviceClassifier::isOwn(identity.name, identity.phys))
            matches.push_back(i);
    }
    const std::string described = "\"" + wanted->name + "\" at \"" + wanted->phys + "\"";
    if (matches.empty())
        return {std::nullopt, "no device " + described};
    // Two devices alike in every way the copy shows: carrying either one's
    // properties could be the other's, so carry none.
    if (matches.size() > 1)
        return {std::nullopt, std::to_string(matches.size()) + " devices " + described + ", none told apart"};
    const Candidate& found = candidates[matches.front()];
    // Anyone with /dev/uinput can make a device with the mark: only what
    // Brisko itself would copy may lend its properties.
    if (!found.taken)
        return {std::nullopt, described + " (" + found.node + ") is not a device Brisko takes"};
    if (!found.initialized)
        return {std::nullopt, described + " (" + found.node + ") is not yet through udev's rules"};
    return {matches.front(), {}};
}

} // namespace CopyOriginal
