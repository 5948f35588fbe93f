#include "RunProgram.h"

#include "platform/linux/access/InputAccessCheck.h"
#include "platform/linux/input/DeviceClassifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <initializer_list>
#include <linux/input.h>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A /dev and /sys of our own: a uinput node and input devices with the
// capabilities that sysfs would show.
class AccessTree : public testing::Test {
protected:
    // The process id and the test's name keep the trees of tests that run side by side apart. The
    // uinput node starts out writable for everyone, so a test that wants a refusal has to take
    // that away.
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

    // The mode is set once the file exists, because the umask cuts down the mode of a new file:
    // under a umask of 022, 0666 would come out as 0644.
    static void touch(const fs::path& path, mode_t mode)
    {
        std::ofstream(path).put('\n');
        ::chmod(path.c_str(), mode);
    }
    // Capabilities as sysfs lists them; keys in words of 64 bits.
    void device(const std::string& name, const std::string& key, const std::string& rel, const std::string& abs,
                mode_t mode, const std::string& phys = "usb-0000:00:14.0-1/input0", const std::string& props = "0")
    {
        // The text files go where sysfs has them for an event node, one value and a newline each.
        // The node in dev/input is a plain file with the mode asked for.
        const fs::path capabilities = root / "sys/class/input" / name / "device/capabilities";
        fs::create_directories(capabilities);
        std::ofstream(root / "sys/class/input" / name / "device/name") << "Device " << name << '\n';
        std::ofstream(root / "sys/class/input" / name / "device/phys") << phys << '\n';
        std::ofstream(root / "sys/class/input" / name / "device/properties") << props << '\n';
        std::ofstream(capabilities / "key") << key << '\n';
        std::ofstream(capabilities / "rel") << rel << '\n';
        std::ofstream(capabilities / "abs") << abs << '\n';
        touch(root / "dev/input" / name, mode);
    }
    // Runs the check as an ordinary user, so file modes count even under root.
    bool trustedAsUser() const
    {
        // A process that is not root can ask directly. Root needs the child below, since it could
        // not take its privileges back after giving them up.
        if (::geteuid() != 0)
            return InputAccessCheck::isTrusted(root / "dev", root / "sys");
        const pid_t child = ::fork();
        if (child == 0) {
            // The group goes first: once the user id is dropped, the process may no longer change
            // its group. Status 2 stands for a failed drop, apart from 0 for trusted and 1 for not
            // trusted. _exit skips the exit handlers and the output buffers that the child
            // inherited, which could otherwise print test output twice.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(InputAccessCheck::isTrusted(root / "dev", root / "sys") ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that was killed or kept its privileges fails the test here. The next line then
        // returns false too, so such a run does not pass for trust.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fs::path root;
};

// sysfs text of real devices: keys in words of 64 bits, most significant first.
struct Listed {
    const char* what;
    // Whether the check must refuse when this device's node alone is unreadable.
    bool needed;
    std::string key;
    std::string rel;
    std::string abs;
    // The rows for copies carry the prefix brisko-clone/ here, in front of a phys like the
    // original's.
    std::string phys = "usb-0000:00:14.0-1/input0";
    // Input property bits in hex: 5 is bits 0 and 2, a pointer with buttons under the pad; 2 is
    // bit 1, a direct device such as a touchscreen.
    std::string props = "0";
};

// BTN_LEFT to BTN_EXTRA; Escape to D and more; BTN_LEFT, BTN_TOOL_FINGER,
// BTN_TOUCH and the double and triple taps; BTN_TOUCH alone; volume and media keys.
const std::string mouseButtons = "1f0000 0 0 0 0";
// The first of five words starts at code 256, so 70000, bits 16 to 18, gives codes 272 to 274, the
// trackpoint's three buttons. The last word leaves out bit 0, as code 0 is reserved.
const std::string keyboardKeys = "70000 0 0 0 fffffffffffffffe";
// Six words, so the first starts at code 320: 6420 has bits 5, 10, 13 and 14, which are codes 325,
// 330, 333 and 334. The 10000 after it is bit 16 of the word from 256, code 272, BTN_LEFT.
const std::string touchpadKeys = "6420 10000 0 0 0 0";
const std::string touchKey = "400 0 0 0 0 0";
// The first of two words starts at code 64; its bits 49 to 51 are codes 113 to 115: mute, volume
// down and volume up.
const std::string mediaKeys = "e000000000000 0";
// The synaptics driver's: ABS_X, ABS_Y, pressure and tool width, ABS_MT_SLOT,
// both positions, the tracking id and pressure of each contact.
const std::string slottedAxes = "660800011000003";

// The hex digits tell the rows apart. In rel, 1943 has bits 6 and 12, the side wheel at low and
// high resolution; 1103 has only bit 12 of these and 103 neither. In abs, the 8 in slottedAxes is
// bit 47, ABS_MT_SLOT. 60000001000003 lacks it, although its leading 6 gives both positions, bits
// 53 and 54. The expected answers are written by hand, not asked of the classifier.
const std::vector<Listed> listedDevices{
    {"keyboard with a trackpoint", false, keyboardKeys, "3", "0"},
    {"wheel mouse", true, mouseButtons, "1943", "0"},
    {"mouse with only a high-resolution side wheel", true, mouseButtons, "1103", "0"},
    {"mouse without a side wheel", false, mouseButtons, "103", "0"},
    {"receiver's consumer control with AC Pan", false, mediaKeys, "1040", "0"},
    {"Brisko's copy of a wheel mouse", false, mouseButtons, "1943", "0", "brisko-clone/usb-0000:00:14.0-1/input0"},
    {"touchpad with slots", true, touchpadKeys, "0", slottedAxes, "isa0060/serio1/input0", "5"},
    {"touchpad with slots and a wheel bit", true, touchpadKeys, "1943", slottedAxes, "isa0060/serio1/input0", "5"},
    {"Brisko's copy of a touchpad", false, touchpadKeys, "0", slottedAxes, "brisko-clone/isa0060/serio1/input0", "5"},
    {"multi-touch pad without slots", false, touchpadKeys, "0", "60000001000003", "isa0060/serio1/input0", "1"},
    {"pad that lists every axis", false, touchpadKeys, "0", "ffffffffffffffff", "isa0060/serio1/input0", "1"},
    {"touchscreen with slots", false, touchKey, "0", slottedAxes, "usb-0000:00:14.0-7/input0", "2"},
};

TEST_F(AccessTree, TrustedWhenUinputIsWritableAndEveryTakenDeviceReadable)
{
    // The tree itself must be reachable for the unprivileged check.
    for (const fs::path& folder : {root, root / "dev", root / "dev/input", root / "sys"})
        ::chmod(folder.c_str(), 0755);
    fs::permissions(fs::temp_directory_path(), fs::perms::others_exec, fs::perm_options::add);

    // Every kind present and readable: trusted. Then each in turn unreadable:
    // only what Brisko takes may hold it back.
    for (std::size_t i = 0; i < listedDevices.size(); ++i) {
        const Listed& d = listedDevices[i];
        // The row's index becomes the event number, by which the second loop finds the node again.
        device("event" + std::to_string(i), d.key, d.rel, d.abs, 0644, d.phys, d.props);
    }
    EXPECT_TRUE(trustedAsUser());
    for (std::size_t i = 0; i < listedDevices.size(); ++i) {
        // The mode goes back to 0644 at the end of each round, so one node at a time is closed and
        // a wrong answer points to its row.
        const std::string node = (root / "dev/input" / ("event" + std::to_string(i))).string();
        ::chmod(node.c_str(), 0600);
        EXPECT_EQ(trustedAsUser(), !listedDevices[i].needed) << listedDevices[i].what;
        ::chmod(node.c_str(), 0644);
    }

    ::chmod((root / "dev/uinput").c_str(), 0644);
    // The devices are all readable again by now, so a refusal can come only from uinput, which
    // others may now read but not write.
    EXPECT_FALSE(trustedAsUser());
}

TEST_F(AccessTree, NoUinputIsNeverTrusted)
{
    fs::remove(root / "dev/uinput");
    // Asked without dropping privileges: a node that does not exist is missing for root as well.
    EXPECT_FALSE(InputAccessCheck::isTrusted(root / "dev", root / "sys"));
}

// The helper's files, installed into a folder of our own.
class HelperRules : public testing::Test {
protected:
    // Runs the built helper itself, with an absolute root, as it refuses a relative one. If the
    // ASSERT fails, GoogleTest skips the test's body, so no test reads a half-installed folder.
    void SetUp() override
    {
        target = fs::temp_directory_path() / ("brisko-helper-" + std::to_string(::getpid()));
        fs::remove_all(target);
        fs::create_directories(target);
        const ProgramRun run = runProgram(BRISKO_ACCESS_HELPER, {"install", "--root", target.string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
    }
    void TearDown() override { fs::remove_all(target); }

    // Reads every byte, line ends included, so the comparisons of whole files also notice a
    // missing last newline.
    static std::string contents(const fs::path& path)
    {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    // Gives the lines without their line ends, and an empty list when the file cannot be opened.
    std::vector<std::string> lines(const char* file) const
    {
        std::ifstream installed(target / "etc/udev/rules.d" / file);
        std::vector<std::string> all;
        for (std::string line; std::getline(installed, line);)
            all.push_back(line);
        return all;
    }

    fs::path target;
};

TEST_F(HelperRules, InstallsTheRulesAndTheModule)
{
    const std::vector<std::string> access = lines("70-brisko.rules");
    ASSERT_FALSE(access.empty());
    EXPECT_TRUE(access[0].starts_with("# "));
    EXPECT_NE(std::find(access.begin(), access.end(),
                        R"(KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess", OPTIONS+="static_node=uinput")"),
              access.end());
    // Values are quoted: an odd count of quotes would end a rule early.
    for (const char* file : {"70-brisko.rules", "61-brisko-copies.rules", "81-brisko-copies-properties.rules"}) {
        for (const std::string& line : lines(file)) {
            EXPECT_EQ(std::count(line.begin(), line.end(), '"') % 2, 0) << line;
        }
    }

    // The rules and the module list are the ones that cmake installs (and the
    // package ships), word for word.
    EXPECT_EQ(contents(target / "etc/udev/rules.d/61-brisko-copies.rules"), contents(BRISKO_COPIES_RULE));
    EXPECT_EQ(contents(target / "etc/udev/rules.d/81-brisko-copies-properties.rules"),
              contents(BRISKO_COPIES_PROPERTIES_RULE));
    EXPECT_EQ(contents(target / "etc/udev/rules.d/70-brisko.rules"), contents(BRISKO_ACCESS_RULE));
    EXPECT_EQ(contents(target / "etc/modules-load.d/brisko.conf"), contents(BRISKO_MODULES_CONF));

    // The manual's steps by hand write the same rules, with the program where
    // cmake installs it by default.
    const std::string manual = contents(BRISKO_MANUAL);
    for (const char* file : {"70-brisko.rules", "61-brisko-copies.rules", "81-brisko-copies-properties.rules"}) {
        for (std::string line : lines(file)) {
            if (const std::size_t at = line.find(BRISKO_COPY_PROPERTIES_PROGRAM); at != std::string::npos)
                line.replace(at, std::string_view(BRISKO_COPY_PROPERTIES_PROGRAM).size(),
                             "/usr/local/lib/udev/brisko-copy-properties");
            if (!line.starts_with("#")) {
                EXPECT_NE(manual.find(line), std::string::npos) << "the manual lacks: " << line;
            }
        }
    }

    const std::string modules = contents(target / "etc/modules-load.d/brisko.conf");
    EXPECT_TRUE(modules.ends_with("\nuinput\n")) << modules;
    EXPECT_EQ(fs::status(target / "etc/udev/rules.d/70-brisko.rules").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A source build gets the modifier service as the package ships it: the
// same units, the service's program where cmake installs it, the socket
// enabled as systemctl enables it.
TEST_F(HelperRules, InstallsTheModifierServiceWithItsSocketEnabled)
{
    const fs::path units = target / "etc/systemd/system";
    EXPECT_EQ(contents(units / "brisko-modifiers.socket"), contents(BRISKO_MODIFIERS_SOCKET_UNIT));
    const std::string service = contents(units / "brisko-modifiers.service");
    EXPECT_EQ(service, contents(BRISKO_MODIFIERS_SERVICE_UNIT));
    EXPECT_NE(service.find(std::string("\nExecStart=") + BRISKO_MODIFIERS_PROGRAM + "\n"), std::string::npos)
        << service;
    for (const char* tree : {BRISKO_BUILD_DIR, BRISKO_SOURCE_DIR})
        EXPECT_FALSE(std::string(BRISKO_MODIFIERS_PROGRAM).starts_with(fs::weakly_canonical(tree).string()));
    const fs::path enabled = units / "sockets.target.wants/brisko-modifiers.socket";
    ASSERT_TRUE(fs::is_symlink(enabled));
    EXPECT_EQ(fs::read_symlink(enabled), "/etc/systemd/system/brisko-modifiers.socket");
}

// udev runs the program as root on every copy: the rule names it by its full
// path where it is installed, never inside the tree of whoever built it.
TEST_F(HelperRules, CopiesPropertiesComeFromTheInstalledProgram)
{
    const std::string program = BRISKO_COPY_PROPERTIES_PROGRAM;
    ASSERT_TRUE(program.starts_with("/")) << program;
    for (const char* tree : {BRISKO_BUILD_DIR, BRISKO_SOURCE_DIR})
        EXPECT_FALSE(program.starts_with(fs::weakly_canonical(tree).string())) << program;
    const std::vector<std::string> rule = lines("81-brisko-copies-properties.rules");
    const auto imports = std::count_if(rule.begin(), rule.end(), [&](const std::string& line) {
        return line.find("ENV{BRISKO_COPY}==\"1\"") != std::string::npos
            && line.find("IMPORT{program}=\"" + program + " %k\"") != std::string::npos;
    });
    EXPECT_EQ(imports, 1);
}

// A small reading of udev's rule language, enough to run the helper's rules
// over a device: the keys of each line, matches then assignments.
struct RuleKey {
    std::string name; // "ENV{ID_INPUT_MOUSE}", "ATTRS{capabilities/rel}", "TAG"
    // One of ==, !=, += and =; nextKey returns no key without one.
    std::string op;
    std::string value;
};

// One key of a rule line at `at` (NAME or NAME{arg}, an operator, a quoted
// value), moving `at` past it; nothing when the line has no more keys.
std::optional<RuleKey> nextKey(const std::string& line, std::size_t& at)
{
    // Names consist of capitals and underscores, so the first loop skips the comma and space
    // between keys. In TAG+="uaccess", OPTIONS+="static_node=uinput" the first call returns TAG,
    // += and uaccess and leaves `at` on the comma; the second starts at OPTIONS.
    const auto isNameChar = [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; };
    while (at < line.size() && !isNameChar(line[at]))
        ++at;
    const std::size_t start = at;
    while (at < line.size() && isNameChar(line[at]))
        ++at;
    if (at == start)
        return std::nullopt;
    // The argument can hold lower case and slashes, as in capabilities/rel, so it is skipped
    // whole. If the closing brace is missing, the minimum turns npos into the last character and
    // `at` ends up at the end of the line, where no operator follows.
    if (at < line.size() && line[at] == '{')
        at = std::min(line.find('}', at), line.size() - 1) + 1;
    RuleKey key{.name = line.substr(start, at - start), .op = {}, .value = {}};
    while (at < line.size() && line[at] == ' ')
        ++at;
    // The single = comes last: tried earlier, it would match the first half of == and turn a
    // comparison into an assignment.
    for (const char* op : {"==", "!=", "+=", "="}) {
        if (line.compare(at, std::char_traits<char>::length(op), op) == 0) {
            key.op = op;
            break;
        }
    }
    at += key.op.size();
    const std::size_t open = line.find('"', at);
    // Without an opening quote, close becomes npos too, so the test below covers both.
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (key.op.empty() || close == std::string::npos)
        return std::nullopt;
    key.value = line.substr(open + 1, close - open - 1);
    // Moves past the closing quote, so that capitals inside a value are not read as the next key's
    // name.
    at = close + 1;
    return key;
}

// Keeps one list of keys for each rule line, in the order of the file, on which apply depends.
// Comments and blank lines leave no entry.
std::vector<std::vector<RuleKey>> parseRules(const std::vector<std::string>& lines)
{
    std::vector<std::vector<RuleKey>> rules;
    for (const std::string& line : lines) {
        if (line.starts_with("#") || line.empty())
            continue;
        std::vector<RuleKey>& keys = rules.emplace_back();
        std::size_t at = 0;
        while (const std::optional<RuleKey> key = nextKey(line, at))
            keys.push_back(*key);
    }
    return rules;
}

std::string braced(const std::string& name)
{
    // Needs a name that ends in its closing brace: ENV{ID_BUS} has 11 characters and the brace at
    // 3, so 6 characters from position 4 give ID_BUS.
    return name.substr(name.find('{') + 1, name.size() - name.find('{') - 2);
}

// udev's patterns: any of the alternatives between '|', each read by fnmatch(3).
bool globMatches(const std::string& patterns, const std::string& value)
{
    std::istringstream alternatives(patterns);
    for (std::string pattern; std::getline(alternatives, pattern, '|');) {
        if (::fnmatch(pattern.c_str(), value.c_str(), 0) == 0)
            return true;
    }
    // An empty pattern gives getline nothing to return and the loop does not run. It matches only
    // an empty value, which is also how an unset property reads.
    return patterns.empty() && value.empty();
}

// An input event node as the rules see it.
struct Node {
    // Properties that udev has set before these rules, and those that the rules add in apply.
    std::map<std::string, std::string> env;
    std::map<std::string, std::string> attributes;
};

// Runs the lines in order, as udev does: a line whose matches all hold sets
// its properties and tags. Returns the tags.
std::set<std::string> apply(const std::vector<std::vector<RuleKey>>& rules, Node& node)
{
    std::set<std::string> tags;
    for (const std::vector<RuleKey>& rule : rules) {
        // Assignments count as holding here; they are carried out below, once the whole line has
        // matched. The search stops at the first match that fails, so the later keys of that line
        // are not looked at.
        const bool matches = std::all_of(rule.begin(), rule.end(), [&](const RuleKey& k) {
            if (k.op != "==" && k.op != "!=")
                return true;
            // The kernel name is that of an event node, so the rule for uinput does not apply
            // here. An unset property reads as empty, because operator[] adds it. An attribute
            // that the Node does not list fails the test instead, so a Node has to carry those its
            // rules read.
            std::string value;
            if (k.name == "SUBSYSTEM")
                value = "input";
            else if (k.name == "KERNEL")
                value = "event7";
            else if (k.name.starts_with("ENV{"))
                value = node.env[braced(k.name)];
            else if (k.name.starts_with("ATTRS{") && node.attributes.contains(braced(k.name)))
                value = node.attributes.at(braced(k.name));
            else
                ADD_FAILURE() << "a key this reading does not know: " << k.name;
            // For != the result is turned round: a pattern of 1 does not match an unset property,
            // false equals false, and the key holds.
            return globMatches(k.value, value) == (k.op == "==");
        });
        if (!matches)
            continue;
        // Properties take effect for the lines that follow. Assignments of other kinds, such as
        // OPTIONS, are passed over.
        for (const RuleKey& k : rule) {
            if (k.op == "=" && k.name.starts_with("ENV{"))
                node.env[braced(k.name)] = k.value;
            else if (k.op == "+=" && k.name == "TAG")
                tags.insert(k.value);
        }
    }
    return tags;
}

// A capability bitmask as a 64-bit kernel lists it in sysfs.
template <std::size_t Bits>
std::string sysfsText(const std::bitset<Bits>& bits)
{
    // Sixteen hex digits and the final zero byte fit into 20. Leading zeros are left out, so the
    // length of the text follows the highest bit and the rules' patterns have to cope with that.
    // to_ulong throws if a set bit does not fit; REL_CNT is 16 and ABS_CNT 64.
    std::array<char, 20> text{};
    std::snprintf(text.data(), text.size(), "%lx", bits.to_ulong());
    return text.data();
}

// A device by its axes alone; the test varies the tags and the phys around it.
struct Shape {
    const char* what;
    std::bitset<REL_CNT> rel;
    std::bitset<ABS_CNT> abs;
};

// REL_X, REL_Y and REL_HWHEEL_HI_RES are codes 0, 1 and 12, so sysfsText shows their mask as 1003.
// A code beyond the mask makes set throw.
std::bitset<REL_CNT> relBits(std::initializer_list<unsigned> codes)
{
    std::bitset<REL_CNT> bits;
    for (unsigned code : codes)
        bits.set(code);
    return bits;
}

// The same for absolute axes: ABS_MT_SLOT, code 47, alone gives 800000000000.
std::bitset<ABS_CNT> absBits(std::initializer_list<unsigned> codes)
{
    std::bitset<ABS_CNT> bits;
    for (unsigned code : codes)
        bits.set(code);
    return bits;
}

using Tags = DeviceTraits::UdevTags;
using Flag = std::pair<bool, const char*>;

std::string describe(const Tags& tags)
{
    std::string text;
    for (const auto& [on, name] : std::initializer_list<Flag>{{tags.mouse, "mouse"},
                                                              {tags.keyboard, "keyboard"},
                                                              {tags.touchpad, "touchpad"},
                                                              {tags.touchscreen, "touchscreen"},
                                                              {tags.tablet, "tablet"},
                                                              {tags.joystick, "joystick"},
                                                              {tags.ignoredByDesktop, "ignored"}}) {
        if (on)
            text += std::string(text.empty() ? "" : "+") + name;
    }
    return text.empty() ? "nothing" : text;
}

// Whether the helper's rules (the copies' first, as udev orders them) grant a
// device that udev tags so, and whether Brisko's classifier takes it.
struct Verdicts {
    // By the rules: needs both the uaccess tag and BRISKO_ACCESS set to 1.
    bool granted;
    bool taken;
};

Verdicts judge(const std::vector<std::vector<RuleKey>>& rules, const Tags& tags, const std::bitset<REL_CNT>& rel,
               const std::bitset<ABS_CNT>& abs, const std::string& phys)
{
    Node node;
    for (const auto& [on, property] : std::initializer_list<Flag>{{tags.mouse, "ID_INPUT_MOUSE"},
                                                                  {tags.keyboard, "ID_INPUT_KEYBOARD"},
                                                                  {tags.touchpad, "ID_INPUT_TOUCHPAD"},
                                                                  {tags.touchscreen, "ID_INPUT_TOUCHSCREEN"},
                                                                  {tags.tablet, "ID_INPUT_TABLET"},
                                                                  {tags.joystick, "ID_INPUT_JOYSTICK"}}) {
        if (on)
            node.env[property] = "1";
    }
    if (tags.ignoredByDesktop)
        node.env["LIBINPUT_IGNORE_DEVICE"] = "1";
    node.attributes = {{"capabilities/rel", sysfsText(rel)},
                       {"capabilities/abs", sysfsText(abs)},
                       {"phys", phys},
                       {"id/bustype", "0003"}};
    const bool tagged = apply(rules, node).contains("uaccess");

    DeviceTraits traits;
    traits.name = "Some Device";
    traits.phys = phys;
    traits.relativeAxes = rel;
    traits.absoluteAxes = abs;
    traits.udev = tags;
    return {tagged && node.env["BRISKO_ACCESS"] == "1",
            DeviceClassifier::isTaken(DeviceClassifier::classify(traits))};
}

TEST_F(HelperRules, GrantExactlyWhatTheClassifierTakes)
{
    std::vector<std::string> both = lines("61-brisko-copies.rules");
    for (const std::string& line : lines("70-brisko.rules"))
        both.push_back(line);
    const auto rules = parseRules(both);

    const std::vector<Shape> shapes{
        {"wheel mouse", relBits({REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}), {}},
        {"mouse with a low-resolution side wheel", relBits({REL_X, REL_Y, REL_WHEEL, REL_HWHEEL}), {}},
        {"mouse with a high-resolution side wheel only", relBits({REL_X, REL_Y, REL_HWHEEL_HI_RES}), {}},
        {"mouse without a side wheel", relBits({REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES}), {}},
        {"touchpad with slots",
         {},
         absBits({ABS_X, ABS_Y, ABS_PRESSURE, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID})},
        {"touchpad with slots and a wheel", relBits({REL_HWHEEL}),
         absBits({ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID})},
        {"multi-touch pad without slots", {}, absBits({ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y})},
        {"single-touch pad", {}, absBits({ABS_X, ABS_Y, ABS_PRESSURE})},
        {"device that lists every axis", {}, std::bitset<ABS_CNT>().set()},
    };
    std::vector<std::string> disagreements;
    for (const Shape& shape : shapes) {
        for (unsigned mask = 0; mask < 128; ++mask) {
            const Tags tags{.mouse = (mask & 1) != 0,
                            .keyboard = (mask & 2) != 0,
                            .touchpad = (mask & 4) != 0,
                            .touchscreen = (mask & 8) != 0,
                            .tablet = (mask & 16) != 0,
                            .joystick = (mask & 32) != 0,
                            .ignoredByDesktop = (mask & 64) != 0};
            for (const char* phys : {"usb-0000:00:14.0-1/input0", "brisko-clone/usb-0000:00:14.0-1/input0"}) {
                const Verdicts v = judge(rules, tags, shape.rel, shape.abs, phys);
                if (v.granted != v.taken) {
                    disagreements.push_back(std::string(shape.what) + " tagged " + describe(tags) + " at " + phys
                                            + (v.granted ? ": granted, not taken" : ": taken, not granted"));
                }
            }
        }
    }
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " disagreements, the first: "
                                       << (disagreements.empty() ? "" : disagreements.front());
}

// The bus as udev's own rules name it for an original of each bus type, which
// its hardware database keys on; none for I2C, as udev names none for it.
TEST_F(HelperRules, CopiesTakeTheBusUdevNamesForTheirOriginal)
{
    const auto rules = parseRules(lines("61-brisko-copies.rules"));
    // Bus types are written as four hex digits, as sysfs shows them. An empty name means that
    // ID_BUS must stay unset.
    const std::vector<std::pair<std::string, std::string>> buses{
        {"0003", "usb"}, {"0005", "bluetooth"}, {"0011", "i8042"}, {"001d", "rmi"}, {"0018", ""}, {"0019", ""},
    };
    for (const auto& [bustype, bus] : buses) {
        // The two values differ only in the prefix, so that alone must decide. The original has to
        // come out without ID_BUS on every bus.
        for (const char* phys : {"i2c-DLL0704:01", "brisko-clone/i2c-DLL0704:01"}) {
            const bool copy = std::string_view(phys).starts_with("brisko-clone/");
            Node node;
            node.env["ID_INPUT_TOUCHPAD"] = "1";
            node.attributes = {{"phys", phys}, {"id/bustype", bustype}};
            apply(rules, node);
            EXPECT_EQ(node.env["ID_BUS"], copy ? bus : "") << bustype << " at " << phys;
            EXPECT_EQ(node.env["BRISKO_COPY"], copy ? "1" : "") << phys;
        }
    }
}

// The patterns read sysfs text digit by digit; every combination of the bits
// around the ones that count must come out as the classifier says.
TEST_F(HelperRules, CapabilityPatternsReadTheBitsTheClassifierReads)
{
    std::vector<std::string> both = lines("61-brisko-copies.rules");
    for (const std::string& line : lines("70-brisko.rules"))
        both.push_back(line);
    const auto rules = parseRules(both);
    const std::string phys = "usb-0000:00:14.0-1/input0";

    // Every disagreement is counted but only the first four are described, since one wrong digit
    // in a pattern could fail thousands of times.
    int disagreements = 0;
    // REL_CNT is 16, so these are all 65536 masks, with texts of one to four digits.
    for (unsigned long rel = 0; rel < (1UL << REL_CNT); ++rel) {
        const Verdicts v = judge(rules, {.mouse = true}, std::bitset<REL_CNT>(rel), {}, phys);
        if (v.granted != v.taken && ++disagreements < 5)
            ADD_FAILURE() << "relative axes " << std::hex << rel << (v.granted ? ": granted" : ": taken");
    }
    // Bits 44 to 55 hold ABS_MT_SLOT, the code below it and the positions;
    // the axes above them make the text longer.
    for (unsigned long high : {0UL, 0xfUL << 56, 0xffUL << 56}) {
        for (unsigned long middle = 0; middle < (1UL << 12); ++middle) {
            // A middle of 0x608 sets bits 47, 53 and 54, the slot and both positions, and with no
            // high bits the text is 60800000000003. ABS_X and ABS_Y stay set throughout. The two
            // other values of high put one or two digits in front, which moves the digits that
            // count away from the start.
            const unsigned long abs = high | (middle << 44) | 0x3;
            const Verdicts v = judge(rules, {.touchpad = true}, {}, std::bitset<ABS_CNT>(abs), phys);
            if (v.granted != v.taken && ++disagreements < 5)
                ADD_FAILURE() << "absolute axes " << std::hex << abs << (v.granted ? ": granted" : ": taken");
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(AccessHelper, RefusesAnythingElse)
{
    // In turn: no command, an unknown one, --root without a folder, a relative folder, one that
    // does not exist, and an unknown option.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"uninstall"}, {"install", "--root"}, {"install", "--root", "relative"},
          {"install", "--root", "/nonexistent-brisko-root"}, {"install", "--other", "/tmp"}}) {
        const ProgramRun run = runProgram(BRISKO_ACCESS_HELPER, arguments);
        EXPECT_EQ(run.exitStatus, 2) << testing::PrintToString(arguments);
    }
    ::setenv("PKEXEC_UID", "1000", 1);
    // Has the form of the call that succeeds in HelperRules, so the refusal must come from
    // PKEXEC_UID, which pkexec sets for the program it starts. The message is checked too, because
    // the other refusals share status 2. The variable is removed right after the run, or later
    // runs of the helper would be refused.
    const ProgramRun viaPkexec = runProgram(BRISKO_ACCESS_HELPER, {"install", "--root", "/tmp"});
    ::unsetenv("PKEXEC_UID");
    EXPECT_EQ(viaPkexec.exitStatus, 2);
    EXPECT_NE(viaPkexec.err.find("not accepted through pkexec"), std::string::npos);
}

} // namespace
