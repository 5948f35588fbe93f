// Where brisko-libinput-quirks puts the quirk that tells libinput Brisko's
// copies stand for hardware: into a libinput's data folder only when every
// libinput library under the same prefix knows the quirk's keys (a key
// libinput does not know makes it drop every quirk of every device), and out
// again when one no longer does. A library knows a key when it names it.

#include "RunProgram.h"

#include "platform/linux/quirks/LibinputQuirks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A libinput as its package lays it out: the library, naming the quirk keys
// its parser knows, and its data folder with a quirks file of its own.
struct Libinput {
    std::string prefix;  // "/usr", "/usr/local"
    std::string library; // under the prefix: "lib/x86_64-linux-gnu/libinput.so.10"
    bool knowsKeys;      // 1.29 on: AttrIsVirtual and MatchUniq
};

const Libinput debian12{"/usr", "lib/x86_64-linux-gnu/libinput.so.10", false};
const Libinput sid{"/usr", "lib/x86_64-linux-gnu/libinput.so.10", true};
const Libinput builtIntoLocal{"/usr/local", "lib/x86_64-linux-gnu/libinput.so.10", true};
const Libinput oldLocal{"/usr/local", "lib/libinput.so.10", false};
const Libinput oldSecondLibrary{"/usr", "lib64/libinput.so.10", false};

const std::string installed = "/share/libinput/09-brisko-copies.quirks";

class QuirkInstall : public testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("brisko-libinput-quirks-" + std::to_string(::getpid()) + "-"
                                            + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    void put(const Libinput& libinput) const
    {
        const fs::path library = root / libinput.prefix.substr(1) / libinput.library;
        fs::create_directories(library.parent_path());
        static constexpr char older[] = "\x7f" "ELF\0MatchName\0AttrSizeHint\0";
        static constexpr char newer[] = "MatchUniq\0AttrIsVirtual\0";
        std::ofstream(library, std::ios::binary)
            << std::string(older, sizeof older - 1) << (libinput.knowsKeys ? std::string(newer, sizeof newer - 1) : "");
        const fs::path data = root / libinput.prefix.substr(1) / "share/libinput";
        fs::create_directories(data);
        std::ofstream(data / "10-generic-mouse.quirks") << "[Trackball]\nMatchName=*Trackball*\nModelTrackball=1\n";
    }
    ProgramRun run(const std::string& action) const
    {
        return runProgram(BRISKO_LIBINPUT_QUIRKS, {action, "--root", root.string()});
    }
    bool has(const std::string& prefix) const { return fs::exists(root / (prefix.substr(1) + installed)); }

    fs::path root;
};

TEST_F(QuirkInstall, GoesOnlyWhereEveryLibraryOfThePrefixKnowsTheKeys)
{
    struct Row {
        const char* what;
        std::vector<Libinput> libinputs;
        bool inUsr;
        bool inLocal;
    };
    const std::vector<Row> rows{
        {"no libinput at all", {}, false, false},
        {"Debian 12's libinput 1.22", {debian12}, false, false},
        {"sid's libinput 1.31", {sid}, true, false},
        {"1.31 with an old libinput built into /usr/local", {sid, oldLocal}, true, false},
        {"an old one in /usr and 1.31 built into /usr/local", {debian12, builtIntoLocal}, false, true},
        {"1.31 beside an old library of the same prefix", {sid, oldSecondLibrary}, false, false},
    };
    for (const Row& row : rows) {
        fs::remove_all(root);
        fs::create_directories(root);
        for (const Libinput& libinput : row.libinputs)
            put(libinput);
        const ProgramRun install = run("install");
        EXPECT_EQ(install.exitStatus, 0) << row.what << ": " << install.err;
        EXPECT_EQ(has("/usr"), row.inUsr) << row.what;
        EXPECT_EQ(has("/usr/local"), row.inLocal) << row.what;
    }
}

// libinput 1.31's reading of the file, as Brisko reads libinput's files: it
// takes every line, and the file is Brisko's.
TEST_F(QuirkInstall, IsAFileLibinputTakes)
{
    put(sid);
    ASSERT_EQ(run("install").exitStatus, 0);

    const LibinputQuirks quirks = LibinputQuirks::load((root / "usr/share/libinput").string(), "/nonexistent");
    EXPECT_EQ(quirks.problem(), "");
    std::ifstream file(root / ("usr" + installed));
    std::string first;
    std::getline(file, first);
    EXPECT_TRUE(first.starts_with("# Installed by Brisko")) << first;
    EXPECT_EQ(fs::status(root / ("usr" + installed)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(QuirkInstall, FollowsLibinputUpAndDown)
{
    put(debian12);
    ASSERT_EQ(run("install").exitStatus, 0);
    EXPECT_FALSE(has("/usr"));
    put(sid);
    ASSERT_EQ(run("install").exitStatus, 0);
    EXPECT_TRUE(has("/usr")) << "after an upgrade to 1.31";
    ASSERT_EQ(run("install").exitStatus, 0);
    EXPECT_TRUE(has("/usr")) << "installed again";
    put(debian12);
    ASSERT_EQ(run("install").exitStatus, 0);
    EXPECT_FALSE(has("/usr")) << "after a downgrade, where it would take every quirk away";
}

TEST_F(QuirkInstall, RemovesOnlyItsOwnFile)
{
    put(sid);
    ASSERT_EQ(run("install").exitStatus, 0);
    ASSERT_EQ(run("remove").exitStatus, 0);
    EXPECT_FALSE(has("/usr"));

    std::ofstream(root / ("usr" + installed)) << "[Someone else's]\nMatchName=*\nModelTrackball=1\n";
    put(debian12);
    ASSERT_EQ(run("remove").exitStatus, 0);
    ASSERT_EQ(run("install").exitStatus, 0);
    EXPECT_TRUE(has("/usr")) << "a file of the same name that Brisko did not write stays";
}

TEST_F(QuirkInstall, TheAccessHelperPutsItInPlace)
{
    put(sid);
    const ProgramRun helper = runProgram(BRISKO_ACCESS_HELPER, {"install", "--root", root.string()});
    ASSERT_EQ(helper.exitStatus, 0) << helper.err;
    EXPECT_TRUE(has("/usr"));
}

TEST(QuirkInstaller, RefusesAnythingElse)
{
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"update"}, {"install", "--root"}, {"install", "--root", "tmp"},
                                               {"remove", "--prefix", "/"}}) {
        EXPECT_EQ(runProgram(BRISKO_LIBINPUT_QUIRKS, arguments).exitStatus, 2);
    }
}

} // namespace
