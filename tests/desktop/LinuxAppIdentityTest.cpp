/*
 * Tests how a running program is recognised as a known editor and how installed editors are found.
 * The first part is a table: each row describes a window or process by its names, executable,
 * Flatpak id or app id and gives the bundle identifier expected, or none. One test body serves two
 * sets of rows. The second part puts desktop entries into temporary data folders and looks at the
 * set of editors found there; its folders have to be created before entries are written into them.
 */
#include "platform/linux/apps/InstalledEditors.h"
#include "platform/linux/apps/LinuxAppIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Rows without field names fill the identity in this order: window instance, window class,
// executable, Flatpak id, app id. Fields left out stay at their defaults. A bundle of nullopt
// means that the program must not be taken for a known editor.
struct IdentityCase {
    const char* name;
    LinuxAppIdentity identity;
    std::optional<std::string> bundle;
    // GoogleTest finds this through argument-dependent lookup and prints the row's name instead of
    // the bytes of the object.
    friend void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }
};

class IdentityTable : public testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityTable, MapsLinuxIdentitiesToBundleIdentifiers)
{
    EXPECT_EQ(GetParam().identity.bundleIdentifier(), GetParam().bundle);
}

const std::optional<std::string> resolve = "com.blackmagic-design.DaVinciResolve";

// Window names match in any case, RESOLVE as well. The rows that expect nothing mark the limits:
// resolvectl only begins with the name, and /opt/resolve/resolve has the right file name but is
// not in a bin folder. A row's name becomes part of the test's name, so it must be unique within
// this list and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Identities, IdentityTable,
    testing::Values(IdentityCase{"instance", {"resolve", "", "", ""}, resolve},
                    IdentityCase{"classCapitalised", {"", "Resolve", "", ""}, resolve},
                    IdentityCase{"shouting", {"RESOLVE", "RESOLVE", "", ""}, resolve},
                    IdentityCase{"executable", {"", "", "/opt/resolve/bin/resolve", ""}, resolve},
                    IdentityCase{"flatpak", {"", "", "/app/bin/resolve-wrapper", "com.blackmagic.Resolve"}, resolve},
                    IdentityCase{"flatpakStudio", {"", "", "", "com.blackmagic.ResolveStudio"}, resolve},
                    IdentityCase{"flatpakBeta", {"", "", "", "com.blackmagic.Resolve.Beta"}, resolve},
                    IdentityCase{"nixStore", {"", "", "/nix/store/0a1b2c-davinci-resolve-19.1/bin/resolve", ""}, resolve},
                    IdentityCase{"ownFolder", {"", "", "/home/editor/Resolve/bin/resolve", ""}, resolve},
                    IdentityCase{"otherBlackmagicFlatpak", {"", "", "", "com.blackmagic.Fusion"}, std::nullopt},
                    IdentityCase{"nameInsideAnother", {"", "", "/usr/bin/resolvectl", ""}, std::nullopt},
                    IdentityCase{"notUnderBin", {"", "", "/opt/resolve/resolve", ""}, std::nullopt},
                    IdentityCase{"otherApp", {"gedit", "Gedit", "/usr/bin/gedit", ""}, std::nullopt},
                    IdentityCase{"similarName", {"resolver", "Resolver", "/opt/resolve/bin/resolver", ""}, std::nullopt},
                    IdentityCase{"xwaylandAppId", {"", "", "", "", "resolve"}, resolve},
                    IdentityCase{"desktopFileAppId", {"", "", "", "", "com.blackmagicdesign.resolve"}, resolve},
                    IdentityCase{"flatpakAppId", {"", "", "", "", "com.blackmagic.ResolveStudio"}, resolve},
                    IdentityCase{"otherAppId", {"", "", "", "", "org.gnome.TextEditor"}, std::nullopt},
                    IdentityCase{"nothingKnown", {"", "", "", ""}, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// How each editor's windows look on Linux, from the editors' own sources:
// X11 (WM_CLASS instance and class), native Wayland (app id), the program,
// the Flatpak; and the names that only look like them.
const std::string blender = "org.blender.Blender";
const std::string flowblade = "io.github.jliljebl.Flowblade";
const std::string kdenlive = "org.kde.kdenlive";
const std::string natron = "fr.natron.Natron";
const std::string olive = "org.olivevideoeditor.Olive";
const std::string shotcut = "org.shotcut.Shotcut";

// An interpreter does not identify a program: python3.11 counts with flowblade's window names but
// not with meld's. The executable's name is compared in exact case, so /usr/bin/Kdenlive gives
// nothing. A suffix on a Flatpak id is not accepted here, as org.kde.kdenlive.Devel shows, unlike
// the Beta row above. The names olive and Olive are not enough without olive-editor.
INSTANTIATE_TEST_SUITE_P(
    Editors, IdentityTable,
    testing::Values(
        IdentityCase{"blenderX11", {"Blender", "Blender", "/usr/bin/blender", ""}, blender},
        IdentityCase{"blenderWayland", {.appId = "blender"}, blender},
        IdentityCase{"blenderOfficialTarball", {.executable = "/home/u/blender-4.2.1-linux-x64/blender"}, blender},
        IdentityCase{"blenderFlatpak", {.executable = "/app/blender/blender", .flatpakId = "org.blender.Blender"},
                           blender},
        IdentityCase{"flowbladeX11UnderPython", {"flowblade", "Flowblade", "/usr/bin/python3.11", ""}, flowblade},
        IdentityCase{"flowbladeFlatpak", {.executable = "/usr/bin/python3", .flatpakId = flowblade}, flowblade},
        IdentityCase{"kdenliveX11", {"kdenlive", "kdenlive", "/usr/bin/kdenlive", ""}, kdenlive},
        IdentityCase{"kdenliveWayland", {.appId = "org.kde.kdenlive"}, kdenlive},
        IdentityCase{"kdenliveAppImage", {.executable = "/tmp/.mount_kdenliAbCdEf/usr/bin/kdenlive"}, kdenlive},
        IdentityCase{"natronX11", {"Natron", "Natron", "/opt/Natron-2.5.0/bin/Natron", ""}, natron},
        IdentityCase{"natronOfficialBuild", {"Natron-bin", "Natron", "/opt/Natron/bin/Natron-bin", ""}, natron},
        IdentityCase{"natronFlatpak", {.flatpakId = "fr.natron.Natron"}, natron},
        IdentityCase{"oliveX11", {"olive-editor", "Olive", "/usr/bin/olive-editor", ""}, olive},
        IdentityCase{"oliveWayland", {.appId = "org.olivevideoeditor.Olive"}, olive},
        IdentityCase{"shotcutX11", {"shotcut", "Shotcut", "/usr/bin/shotcut", ""}, shotcut},
        IdentityCase{"shotcutWayland", {.appId = "org.shotcut.Shotcut"}, shotcut},
        IdentityCase{"shotcutPortable", {.executable = "/home/u/Shotcut/Shotcut.app/shotcut"}, shotcut},
        // Resolve's rules come first, whatever else matches.
        IdentityCase{"resolveFirst", {"resolve", "resolve", "/usr/bin/blender", ""},
                           "com.blackmagic-design.DaVinciResolve"},
        IdentityCase{"aPythonProgram", {"meld", "Meld", "/usr/bin/python3.11", ""}, std::nullopt},
        IdentityCase{"blenderLauncher", {"blender-launcher", "Blender-launcher", "/usr/bin/blender-launcher", ""},
                           std::nullopt},
        IdentityCase{"oliveClassAlone", {"olive", "Olive", "/usr/bin/olive", ""}, std::nullopt},
        IdentityCase{"programCaseCounts", {.executable = "/usr/bin/Kdenlive"}, std::nullopt},
        IdentityCase{"otherKdeApp", {"kdenlive-render", "kdenlive_render", "/usr/bin/kdenlive_render", ""},
                           std::nullopt},
        IdentityCase{"otherFlatpak", {.flatpakId = "org.kde.kdenlive.Devel"}, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Data folders of a temporary home: an editor counts as installed when one of
// its desktop entries is in a folder's applications/.
class InstalledEditorsTest : public testing::Test {
protected:
    // Only clears the place; folder() creates what a test needs below it.
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("brisko-installed-" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Returns the data folder itself, which is what InstalledEditors::find takes, not the
    // applications folder inside it.
    QString folder(const std::string& name)
    {
        fs::create_directories(root / name / "applications");
        return QString::fromStdString((root / name).string());
    }
    // Call folder() for the same name first: ofstream does not create directories, and a failed
    // open would go unnoticed here.
    void entry(const std::string& folderName, const std::string& desktopId)
    {
        std::ofstream(root / folderName / "applications" / desktopId) << "[Desktop Entry]\nType=Application\n";
    }

    fs::path root;
};

TEST_F(InstalledEditorsTest, FindsEachEditorByItsDesktopEntries)
{
    const QStringList folders{folder("home"), folder("usr"), folder("flatpak")};
    // Folders that exist but hold no entries must give an empty set, which also shows that nothing
    // from the machine itself gets in.
    EXPECT_TRUE(InstalledEditors::find(folders).empty());

    entry("usr", "org.kde.kdenlive.desktop");
    entry("usr", "blender.desktop");
    entry("flatpak", "org.shotcut.Shotcut.desktop");
    entry("home", "Natron2.desktop");
    // The entries are spread over all three folders, so the results have to be merged. Whole sets
    // are compared, so one editor too many fails as well. Natron2.desktop shows that an entry's
    // name need not be the editor's own.
    EXPECT_EQ(InstalledEditors::find(folders),
              (HostAppSet{HostApp::kdenlive, HostApp::blender, HostApp::shotcut, HostApp::natron}));

    // Names that are not an editor's entry, and a folder in an entry's place.
    entry("usr", "org.kde.kdenlive-render.desktop");
    entry("usr", "flowblade.desktop.bak");
    // The name is exactly right but it is a directory, so a test for mere existence would report
    // the editor as installed.
    fs::create_directories(root / "usr" / "applications" / "org.olivevideoeditor.Olive.desktop");
    EXPECT_FALSE(InstalledEditors::find(folders).contains(HostApp::olive));
    EXPECT_FALSE(InstalledEditors::find(folders).contains(HostApp::flowblade));

    // A data folder that does not exist gives no editors and must not throw.
    EXPECT_TRUE(InstalledEditors::find({QStringLiteral("/nonexistent/brisko")}).empty());
}

TEST(InstalledEditorsFolders, IncludeTheFlatpakExports)
{
    const QStringList folders = InstalledEditors::dataFolders();
    EXPECT_TRUE(folders.contains(QStringLiteral("/var/lib/flatpak/exports/share")));
    // Flatpak commonly adds this folder to XDG_DATA_DIRS as well, so the count makes sure that it
    // is not listed twice.
    EXPECT_EQ(folders.count(QStringLiteral("/var/lib/flatpak/exports/share")), 1);
}

} // namespace
