#include "RunProgram.h"

#include "platform/linux/InputAccessCheck.h"
#include "platform/linux/LinuxAppIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <linux/input.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct IdentityCase {
    const char* name;
    LinuxAppIdentity identity;
    std::optional<std::string> bundle;
    friend void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }
};

class IdentityTable : public testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityTable, MapsLinuxIdentitiesToBundleIdentifiers)
{
    EXPECT_EQ(GetParam().identity.bundleIdentifier(), GetParam().bundle);
}

const std::optional<std::string> resolve = "com.blackmagic-design.DaVinciResolve";

INSTANTIATE_TEST_SUITE_P(
    Identities, IdentityTable,
    testing::Values(IdentityCase{"instance", {"resolve", "", "", ""}, resolve},
                    IdentityCase{"classCapitalised", {"", "Resolve", "", ""}, resolve},
                    IdentityCase{"shouting", {"RESOLVE", "RESOLVE", "", ""}, resolve},
                    IdentityCase{"executable", {"", "", "/opt/resolve/bin/resolve", ""}, resolve},
                    IdentityCase{"flatpak", {"", "", "/app/bin/resolve-wrapper", "com.blackmagic.Resolve"}, resolve},
                    IdentityCase{"otherApp", {"gedit", "Gedit", "/usr/bin/gedit", ""}, std::nullopt},
                    IdentityCase{"similarName", {"resolver", "Resolver", "/opt/resolve/bin/resolver", ""}, std::nullopt},
                    IdentityCase{"nothingKnown", {"", "", "", ""}, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A /dev and /sys of our own: a uinput node and input devices with the
// capabilities that sysfs would show.
class AccessTree : public testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("brisko-access-" + std::to_string(::getpid()) + "-"
                                            + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "dev/input");
        fs::create_directories(root / "sys/class/input");
        touch(root / "dev/uinput", 0666);
    }
    void TearDown() override { fs::remove_all(root); }

    static void touch(const fs::path& path, mode_t mode)
    {
        std::ofstream(path).put('\n');
        ::chmod(path.c_str(), mode);
    }
    // Capabilities as sysfs lists them; keys in words of 64 bits.
    void device(const std::string& name, const std::string& key, const std::string& rel, const std::string& abs,
                mode_t mode, const std::string& phys = "usb-0000:00:14.0-1/input0")
    {
        const fs::path capabilities = root / "sys/class/input" / name / "device/capabilities";
        fs::create_directories(capabilities);
        std::ofstream(root / "sys/class/input" / name / "device/name") << "Device " << name << '\n';
        std::ofstream(root / "sys/class/input" / name / "device/phys") << phys << '\n';
        std::ofstream(capabilities / "key") << key << '\n';
        std::ofstream(capabilities / "rel") << rel << '\n';
        std::ofstream(capabilities / "abs") << abs << '\n';
        touch(root / "dev/input" / name, mode);
    }
    // Runs the check as an ordinary user, so file modes count even under root.
    bool trustedAsUser() const
    {
        if (::geteuid() != 0)
            return InputAccessCheck::isTrusted(root / "dev", root / "sys");
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(InputAccessCheck::isTrusted(root / "dev", root / "sys") ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fs::path root;
    // BTN_LEFT to BTN_EXTRA; Escape to D and more; BTN_LEFT, BTN_TOOL_FINGER
    // and BTN_TOUCH; volume and media keys.
    const std::string mouseButtons = "1f0000 0 0 0 0";
    const std::string keyboardKeys = "70000 0 0 0 fffffffffffffffe";
    const std::string touchpadKeys = "6420 10000 0 0 0 0";
    const std::string mediaKeys = "e000000000000 0";
};

TEST_F(AccessTree, TrustedWhenUinputIsWritableAndEveryWheelPointerReadable)
{
    // The tree itself must be reachable for the unprivileged check.
    for (const fs::path& folder : {root, root / "dev", root / "dev/input", root / "sys"})
        ::chmod(folder.c_str(), 0755);
    fs::permissions(fs::temp_directory_path(), fs::perms::others_exec, fs::perm_options::add);

    device("event0", keyboardKeys, "3", "0", 0600);     // keyboard with a trackpoint: never needed
    device("event1", mouseButtons, "1943", "0", 0644);  // wheel mouse, readable
    device("event2", touchpadKeys, "1943", "660800011000003", 0600); // touchpad with a wheel bit: not taken
    device("event4", mouseButtons, "1943", "0", 0600, "brisko-clone/usb-0000:00:14.0-1/input0"); // Brisko's copy
    device("event5", mediaKeys, "1040", "0", 0600);     // a receiver's consumer control with AC Pan
    device("event6", mouseButtons, "103", "0", 0600);   // a mouse without a horizontal wheel
    EXPECT_TRUE(trustedAsUser());

    device("event3", mouseButtons, "143", "0", 0600); // a second wheel mouse, unreadable
    EXPECT_FALSE(trustedAsUser());
    ::chmod((root / "dev/input/event3").c_str(), 0644);
    EXPECT_TRUE(trustedAsUser());

    ::chmod((root / "dev/uinput").c_str(), 0644);
    EXPECT_FALSE(trustedAsUser());
}

TEST_F(AccessTree, NoUinputIsNeverTrusted)
{
    fs::remove(root / "dev/uinput");
    EXPECT_FALSE(InputAccessCheck::isTrusted(root / "dev", root / "sys"));
}

TEST(AccessHelper, InstallsTheRuleAndTheModuleIntoARoot)
{
    const fs::path target = fs::temp_directory_path() / ("brisko-helper-" + std::to_string(::getpid()));
    fs::remove_all(target);
    fs::create_directories(target);
    const ProgramRun run = runProgram(BRISKO_ACCESS_HELPER, {"install", "--root", target.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::ifstream rules(target / "etc/udev/rules.d/70-brisko.rules");
    std::vector<std::string> lines;
    for (std::string line; std::getline(rules, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("# "));
    EXPECT_EQ(lines[1], R"(KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess", OPTIONS+="static_node=uinput")");
    for (const char* part : {R"(SUBSYSTEM=="input")", R"(ENV{ID_INPUT_MOUSE}=="1")", R"(ENV{ID_INPUT_KEYBOARD}!="1")",
                             R"(ENV{ID_INPUT_TOUCHPAD}!="1")", R"(ENV{ID_INPUT_JOYSTICK}!="1")",
                             R"(ENV{BRISKO_COPY}!="1")", R"(ATTRS{capabilities/rel}=="*[4567cdef]?|*[13579bdf]???")",
                             R"(TAG+="uaccess")"})
        EXPECT_NE(lines[2].find(part), std::string::npos) << part;
    // Every key of a rule is followed by == != += or =, and values are quoted.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::size_t quotes = std::count(lines[i].begin(), lines[i].end(), '"');
        EXPECT_EQ(quotes % 2, 0u) << lines[i];
    }

    // The copies' rule is the one that cmake installs, word for word.
    const auto contents = [](const fs::path& path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(contents(target / "etc/udev/rules.d/61-brisko-copies.rules"), contents(BRISKO_COPIES_RULE));

    // The manual's steps by hand write the same rules.
    const std::string manual = contents(BRISKO_MANUAL);
    for (const char* file : {"70-brisko.rules", "61-brisko-copies.rules"}) {
        std::ifstream installed(target / "etc/udev/rules.d" / file);
        for (std::string line; std::getline(installed, line);) {
            if (!line.starts_with("#")) {
                EXPECT_NE(manual.find(line), std::string::npos) << "the manual lacks: " << line;
            }
        }
    }

    std::ifstream modules(target / "etc/modules-load.d/brisko.conf");
    std::string text((std::istreambuf_iterator<char>(modules)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.ends_with("\nuinput\n")) << text;
    EXPECT_EQ(fs::status(target / "etc/udev/rules.d/70-brisko.rules").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::remove_all(target);
}

TEST(AccessHelper, RefusesAnythingElse)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"uninstall"}, {"install", "--root"}, {"install", "--root", "relative"},
          {"install", "--root", "/nonexistent-brisko-root"}, {"install", "--other", "/tmp"}}) {
        const ProgramRun run = runProgram(BRISKO_ACCESS_HELPER, arguments);
        EXPECT_EQ(run.exitStatus, 2) << testing::PrintToString(arguments);
    }
    ::setenv("PKEXEC_UID", "1000", 1);
    const ProgramRun viaPkexec = runProgram(BRISKO_ACCESS_HELPER, {"install", "--root", "/tmp"});
    ::unsetenv("PKEXEC_UID");
    EXPECT_EQ(viaPkexec.exitStatus, 2);
    EXPECT_NE(viaPkexec.err.find("not accepted through pkexec"), std::string::npos);
}

} // namespace
