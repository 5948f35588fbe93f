#include "platform/linux/quirks/QuirkKeys.h"

#include "platform/linux/quirks/EventCodeLists.h"
#include "platform/linux/quirks/QuirkValues.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

using Reader = std::optional<QuirkSetting> (*)(std::string_view value);

struct Key {
    std::string_view name;
    Reader read;
};

template <typename T>
std::optional<QuirkSetting> ignoredIf(const T& parsed)
{
    return parsed ? std::optional<QuirkSetting>(std::monostate{}) : std::nullopt;
}

std::optional<QuirkSetting> oneOf(std::string_view value, std::initializer_list<std::string_view> choices)
{
    return ignoredIf(std::find(choices.begin(), choices.end(), value) != choices.end());
}

template <std::optional<QuirkRange> DeviceQuirks::*field>
std::optional<QuirkSetting> range(std::string_view value)
{
    const std::optional<QuirkRange> parsed = QuirkValues::range(value);
    return parsed ? std::optional<QuirkSetting>(RangeSetting{field, *parsed}) : std::nullopt;
}

template <std::optional<std::uint32_t> DeviceQuirks::*field>
std::optional<QuirkSetting> count(std::string_view value)
{
    const std::optional<std::uint32_t> parsed = QuirkValues::count(value);
    return parsed ? std::optional<QuirkSetting>(CountSetting{field, *parsed}) : std::nullopt;
}

template <bool DeviceQuirks::*field>
std::optional<QuirkSetting> flag(std::string_view value)
{
    const std::optional<bool> parsed = QuirkValues::flag(value);
    return parsed ? std::optional<QuirkSetting>(FlagSetting{field, *parsed}) : std::nullopt;
}

std::optional<QuirkSetting> anyFlag(std::string_view value)
{
    return ignoredIf(QuirkValues::flag(value));
}

std::optional<QuirkSetting> dimension(std::string_view value)
{
    return ignoredIf(QuirkValues::isDimension(value));
}

std::optional<QuirkSetting> decimal(std::string_view value)
{
    return ignoredIf(QuirkValues::isDecimal(value));
}

std::optional<QuirkSetting> integration(std::string_view value)
{
    return oneOf(value, {"internal", "external"});
}

std::optional<QuirkSetting> lidSwitchReliability(std::string_view value)
{
    return oneOf(value, {"reliable", "unreliable", "write_open"});
}

std::optional<QuirkSetting> keyboardLayout(std::string_view value)
{
    return oneOf(value, {"below"});
}

std::optional<QuirkSetting> mscTimestamp(std::string_view value)
{
    return oneOf(value, {"watch"});
}

// libinput 1.22's lists name codes to take away (a later one replaces an
// earlier one) or to add, which takes nothing away, as libinput adds before it
// takes; later libinput's lists say + or - for each entry.
enum class ListKey { disables, enables, toggles };

template <ListKey kind>
std::optional<QuirkSetting> eventCodes(std::string_view value)
{
    std::optional<std::vector<CodeToggle>> toggles = EventCodeLists::eventCodes(value, kind == ListKey::toggles);
    if (!toggles)
        return std::nullopt;
    if (kind == ListKey::enables)
        return std::monostate{};
    return CodeList{.toggles = std::move(*toggles), .replacesEarlier = kind == ListKey::disables};
}

template <ListKey kind>
std::optional<QuirkSetting> inputProperties(std::string_view value)
{
    std::optional<std::vector<PropertyToggle>> toggles =
        EventCodeLists::inputProperties(value, kind == ListKey::toggles);
    if (!toggles)
        return std::nullopt;
    if (kind == ListKey::enables)
        return std::monostate{};
    return PropertyList{.toggles = std::move(*toggles), .replacesEarlier = kind == ListKey::disables};
}

constexpr std::array keys{
    Key{"ModelALPSSerialTouchpad", anyFlag},
    Key{"ModelAppleTouchpad", flag<&DeviceQuirks::appleTouchpad>},
    Key{"ModelAppleTouchpadOneButton", anyFlag},
    Key{"ModelBouncingKeys", anyFlag},
    Key{"ModelChromebook", anyFlag},
    Key{"ModelClevoW740SU", anyFlag},
    Key{"ModelDellCanvasTotem", anyFlag},
    Key{"ModelHPPavilionDM4Touchpad", anyFlag},
    Key{"ModelHPZBookStudioG3", anyFlag},
    Key{"ModelInvertHorizontalScrolling", flag<&DeviceQuirks::invertHorizontalScrolling>},
    Key{"ModelLenovoScrollPoint", anyFlag},
    Key{"ModelLenovoT450Touchpad", anyFlag},
    Key{"ModelLenovoX1Gen6Touchpad", anyFlag},
    Key{"ModelLenovoX230", anyFlag},
    Key{"ModelSynapticsSerialTouchpad", anyFlag},
    Key{"ModelSystem76Bonobo", anyFlag},
    Key{"ModelSystem76Galago", anyFlag},
    Key{"ModelSystem76Kudu", anyFlag},
    Key{"ModelTabletModeNoSuspend", anyFlag},
    Key{"ModelTabletModeSwitchUnreliable", anyFlag},
    Key{"ModelTouchpadVisibleMarker", anyFlag},
    Key{"ModelTrackball", anyFlag},
    Key{"ModelWacomTouchpad", anyFlag},
    Key{"AttrSizeHint", dimension},
    Key{"AttrTouchSizeRange", range<&DeviceQuirks::touchSizeRange>},
    Key{"AttrPalmSizeThreshold", count<&DeviceQuirks::palmSizeThreshold>},
    Key{"AttrLidSwitchReliability", lidSwitchReliability},
    Key{"AttrKeyboardIntegration", integration},
    Key{"AttrPointingStickIntegration", integration},
    Key{"AttrTPKComboLayout", keyboardLayout},
    Key{"AttrPressureRange", range<&DeviceQuirks::pressureRange>},
    Key{"AttrPalmPressureThreshold", count<&DeviceQuirks::palmPressureThreshold>},
    Key{"AttrResolutionHint", dimension},
    Key{"AttrTrackpointMultiplier", decimal},
    Key{"AttrThumbPressureThreshold", count<&DeviceQuirks::thumbPressureThreshold>},
    Key{"AttrUseVelocityAveraging", anyFlag},
    Key{"AttrTabletSmoothing", anyFlag},
    Key{"AttrThumbSizeThreshold", count<&DeviceQuirks::thumbSizeThreshold>},
    Key{"AttrMscTimestamp", mscTimestamp},
    Key{"AttrEventCodeDisable", eventCodes<ListKey::disables>},
    Key{"AttrEventCodeEnable", eventCodes<ListKey::enables>},
    Key{"AttrInputPropDisable", inputProperties<ListKey::disables>},
    Key{"AttrInputPropEnable", inputProperties<ListKey::enables>},
    // Added after libinput 1.22.
    Key{"ModelTouchpadPhantomClicks", anyFlag},
    Key{"ModelPressurePad", anyFlag},
    // libinput 1.29 on: the MX Master's wheel filtering (1.29's name, then
    // 1.30's), and whether a device is virtual, which its own quirks say of
    // virtual machines' mice and Brisko's says of its copies.
    Key{"ModelLogitechMXMaster3", anyFlag},
    Key{"ModelScrollOnMiddleClick", anyFlag},
    Key{"AttrIsVirtual", anyFlag},
    Key{"AttrEventCode", eventCodes<ListKey::toggles>},
    Key{"AttrInputProp", inputProperties<ListKey::toggles>},
};

} // namespace

std::optional<QuirkSetting> QuirkKeys::read(std::string_view key, std::string_view value)
{
    const auto* found = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == key; });
    if (found == keys.end())
        return std::nullopt;
    return found->read(value);
}
