#include "engine/HostApp.h"
#include "engine/HostAppSet.h"
#include "engine/InputDevice.h"
#include "tap/FrameKey.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct BundleCase {
    std::optional<std::string> bundleID;
    std::optional<HostApp> expected;

    friend void PrintTo(const BundleCase& c, std::ostream* out) { *out << (c.bundleID ? *c.bundleID : "<none>"); }
};

class HostAppFromBundleID : public testing::TestWithParam<BundleCase> {};

TEST_P(HostAppFromBundleID, AppliesTheRulesInOrder)
{
    const BundleCase& c = GetParam();
    const std::optional<std::string_view> id = c.bundleID ? std::optional<std::string_view>(*c.bundleID) : std::nullopt;
    EXPECT_EQ(hostAppFrom(id), c.expected) << (c.bundleID ? *c.bundleID : "<none>");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HostAppFromBundleID,
    testing::Values(BundleCase{std::nullopt, std::nullopt}, BundleCase{"", std::nullopt},
                    BundleCase{"com.apple.finder", std::nullopt},
                    BundleCase{"com.blackmagic-design.DaVinciResolve", HostApp::resolve},
                    BundleCase{"com.blackmagic-design.DaVinciResolveLite", HostApp::resolve},
                    BundleCase{"com.blackmagic-design.DaVinciResolveStudio", std::nullopt},
                    BundleCase{"com.blackmagic-design.DaVinciResolveLite2", std::nullopt},
                    BundleCase{"com.blackmagic-design.davinciresolve", std::nullopt},
                    BundleCase{"com.adobe.AfterEffects", HostApp::afterEffects},
                    BundleCase{"com.adobe.AfterEffects.application", HostApp::afterEffects},
                    BundleCase{"com.adobe.AfterEffectsRenderEngine", std::nullopt},
                    BundleCase{"com.adobe.AfterEffects.x.RenderEngine.y", std::nullopt},
                    BundleCase{"com.adobe.aftereffects", std::nullopt},
                    BundleCase{"x.com.adobe.AfterEffects", std::nullopt},
                    // The Linux editors, by their Flatpak ids, exactly.
                    BundleCase{"org.blender.Blender", HostApp::blender},
                    BundleCase{"io.github.jliljebl.Flowblade", HostApp::flowblade},
                    BundleCase{"org.kde.kdenlive", HostApp::kdenlive},
                    BundleCase{"fr.natron.Natron", HostApp::natron},
                    BundleCase{"org.olivevideoeditor.Olive", HostApp::olive},
                    BundleCase{"org.shotcut.Shotcut", HostApp::shotcut},
                    BundleCase{"org.kde.Kdenlive", std::nullopt},
                    BundleCase{"org.shotcut.Shotcut.Devel", std::nullopt},
                    BundleCase{"blender", std::nullopt}));

// Each host's names and the keys that step its playhead; Resolve's and After
// Effects' are the design's and stay as they are.
struct HostCase {
    HostApp app;
    const char* raw;
    const char* display;
    FrameKey forward;
    FrameKey back;
};

class HostTable : public testing::TestWithParam<HostCase> {};

TEST_P(HostTable, NamesAndFrameKeys)
{
    const HostCase& c = GetParam();
    EXPECT_EQ(rawValue(c.app), c.raw);
    EXPECT_EQ(hostAppFromRawValue(c.raw), c.app);
    EXPECT_EQ(displayName(c.app), c.display);
    EXPECT_EQ(frameKey(c.app, true), c.forward);
    EXPECT_EQ(frameKey(c.app, false), c.back);
}

constexpr FrameKey right = FrameKey::rightArrow;
constexpr FrameKey left = FrameKey::leftArrow;

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostTable,
    testing::Values(HostCase{HostApp::resolve, "resolve", "DaVinci Resolve", right, left},
                    HostCase{HostApp::afterEffects, "afterEffects", "After Effects", FrameKey::pageDown, FrameKey::pageUp},
                    HostCase{HostApp::blender, "blender", "Blender", right, left},
                    HostCase{HostApp::flowblade, "flowblade", "Flowblade", right, left},
                    HostCase{HostApp::kdenlive, "kdenlive", "Kdenlive", right, left},
                    HostCase{HostApp::natron, "natron", "Natron", right, left},
                    HostCase{HostApp::olive, "olive", "Olive", right, left},
                    HostCase{HostApp::shotcut, "shotcut", "Shotcut", right, left}),
    [](const testing::TestParamInfo<HostCase>& param) { return std::string(param.param.raw); });

TEST(HostApps, ListsEveryHostOnceInItsOrder)
{
    ASSERT_EQ(allHostApps.size(), 8u);
    for (std::size_t i = 0; i < allHostApps.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(allHostApps[i]), i);
}

TEST(HostApp, RawValuesAndNamesAreExact)
{
    EXPECT_EQ(hostAppFromRawValue("resolve"), HostApp::resolve);
    EXPECT_EQ(hostAppFromRawValue("afterEffects"), HostApp::afterEffects);
    EXPECT_EQ(hostAppFromRawValue("Resolve"), std::nullopt);
    EXPECT_EQ(displayName(HostApp::resolve), "DaVinci Resolve");
    EXPECT_EQ(displayName(HostApp::afterEffects), "After Effects");
    EXPECT_EQ(allHostApps.front(), HostApp::resolve);

    EXPECT_EQ(inputDeviceFromRawValue("Trackpad"), InputDevice::trackpad);
    EXPECT_EQ(inputDeviceFromRawValue("Mouse"), InputDevice::mouse);
    EXPECT_EQ(inputDeviceFromRawValue("trackpad"), std::nullopt);
}

TEST(HostAppSet, HoldsEachAppIndependently)
{
    HostAppSet set;
    EXPECT_TRUE(set.empty());
    set.insert(HostApp::afterEffects);
    EXPECT_FALSE(set.contains(HostApp::resolve));
    EXPECT_TRUE(set.contains(HostApp::afterEffects));
    set.insert(HostApp::resolve);
    set.erase(HostApp::afterEffects);
    EXPECT_EQ(set, HostAppSet{HostApp::resolve});

    HostAppSet all = HostAppSet::all();
    for (HostApp app : allHostApps)
        EXPECT_TRUE(all.contains(app));
    all.erase(HostApp::shotcut);
    EXPECT_FALSE(all.contains(HostApp::shotcut));
    EXPECT_TRUE(all.contains(HostApp::olive));
}

} // namespace
