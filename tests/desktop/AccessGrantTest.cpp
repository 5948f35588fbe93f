#include "platform/linux/access/LinuxInputAccess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string fileText(const char* path)
{
    std::ifstream file(path);
    EXPECT_TRUE(file.is_open()) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The text from `start` up to `end`, or nothing when `start` is missing.
std::string between(const std::string& text, const std::string& start, const std::string& end)
{
    const std::size_t from = text.find(start);
    if (from == std::string::npos)
        return {};
    return text.substr(from, text.find(end, from + start.size()) - from);
}

// pkexec runs the helper as root: a program must not run a copy that the user
// who built it can edit, unless it is that user's own program in its build tree.
TEST(AccessHelper, OnlyAProgramInsideItsBuildTreeRunsTheSourceTreesHelper)
{
    const std::string build = BRISKO_BUILD_DIR;
    const struct {
        const char* where;
        std::string programDir;
        bool sourceTree;
    } cases[] = {
        {"the build tree's top", build, true},
        {"a folder of the build tree", build + "/tests", true},
        {"a path that leaves the build tree and comes back", build + "/tests/../src/ui", true},
        {"a sibling whose name starts alike", build + "-release/bin", false},
        {"the folder above the build tree", build + "/..", false},
        {"a path that leaves the build tree", build + "/tests/../../bin", false},
        {"the default prefix", "/usr/local/bin", false},
        {"the system's programs", "/usr/bin", false},
        {"the root", "/", false},
        {"no folder known", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinuxInputAccess::helperFor(QString::fromStdString(c.programDir)).toStdString(),
                  c.sourceTree ? BRISKO_ACCESS_HELPER : BRISKO_INSTALLED_HELPER)
            << c.where;
    }
}

// The password dialog and the manual's section on input access are where the
// user decides; both say what the grant gives away beyond Brisko.
TEST(AccessHelper, DialogAndManualSayThatUinputLetsAnyProgramType)
{
    const std::string warning = "lets any program you run type into any window";

    const std::string policy = fileText(BRISKO_POLICY);
    const std::string message = between(policy, "<message>", "</message>");
    EXPECT_NE(message.find("/dev/uinput"), std::string::npos) << message;
    EXPECT_NE(message.find(warning), std::string::npos) << message;
    EXPECT_NE(policy.find("\"org.freedesktop.policykit.exec.path\">" BRISKO_INSTALLED_HELPER "<"), std::string::npos)
        << "the action is for the installed helper";

    const std::string section = between(fileText(BRISKO_MANUAL), "<h2 id=\"input-access\">", "<h2");
    EXPECT_NE(section.find("<code>/dev/uinput</code>"), std::string::npos);
    EXPECT_NE(section.find(warning), std::string::npos) << section;
}

} // namespace
