#include "platform/linux/quirks/DeviceQuirksBuilder.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

constexpr std::uint16_t wholeType = 0xffff;

using Code = std::pair<std::uint16_t, std::uint16_t>;

template <typename T>
void remove(std::vector<T>& items, const T& item)
{
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

template <typename T>
void insert(std::vector<T>& items, const T& item)
{
    if (std::find(items.begin(), items.end(), item) == items.end())
        items.push_back(item);
}

// As libevdev does it: taking a type away leaves its codes' own bits, so
// giving the type back restores them, and giving back one code of a type
// taken away gives back the type with it.
void toggle(std::vector<Code>& disabled, const CodeToggle& t)
{
    if (!t.enable) {
        insert(disabled, Code{t.type, t.code});
        return;
    }
    remove(disabled, Code{t.type, wholeType});
    remove(disabled, Code{t.type, t.code});
}

void toggle(std::vector<std::uint16_t>& disabled, const PropertyToggle& t)
{
    if (t.enable)
        remove(disabled, t.property);
    else
        insert(disabled, t.property);
}

// libinput 1.22's last list first, then the signed entries in the order of
// their sections; no libinput reads both kinds, so their order between them
// matters only to a set that every libinput refuses.
template <typename Disabled, typename Toggle>
Disabled resolve(const std::vector<Toggle>& replaced, const std::vector<Toggle>& added)
{
    Disabled disabled;
    for (const std::vector<Toggle>* list : {&replaced, &added}) {
        for (const Toggle& t : *list)
            toggle(disabled, t);
    }
    return disabled;
}

template <typename Toggle>
void take(const std::vector<Toggle>& toggles, bool replacesEarlier, std::vector<Toggle>& replaced,
          std::vector<Toggle>& added)
{
    if (replacesEarlier)
        replaced = toggles;
    else
        added.insert(added.end(), toggles.begin(), toggles.end());
}

} // namespace

void DeviceQuirksBuilder::add(const QuirkSetting& setting)
{
    if (const auto* range = std::get_if<RangeSetting>(&setting))
        quirks_.*(range->field) = range->value;
    else if (const auto* count = std::get_if<CountSetting>(&setting))
        quirks_.*(count->field) = count->value;
    else if (const auto* flag = std::get_if<FlagSetting>(&setting))
        quirks_.*(flag->field) = flag->value;
    else if (const auto* codes = std::get_if<CodeList>(&setting))
        take(codes->toggles, codes->replacesEarlier, replacedCodes_, addedCodes_);
    else if (const auto* properties = std::get_if<PropertyList>(&setting))
        take(properties->toggles, properties->replacesEarlier, replacedProperties_, addedProperties_);
}

DeviceQuirks DeviceQuirksBuilder::result() const
{
    DeviceQuirks quirks = quirks_;
    quirks.disabledEventCodes = resolve<std::vector<Code>>(replacedCodes_, addedCodes_);
    quirks.disabledInputProperties = resolve<std::vector<std::uint16_t>>(replacedProperties_, addedProperties_);
    return quirks;
}
