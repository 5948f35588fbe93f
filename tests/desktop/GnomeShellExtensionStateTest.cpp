/*
 * Checks how the shell's answer about Brisko's extension is turned into a running flag and a text
 * for the user, and which extension UUID goes with which shell version. The table feeds hand-built
 * dictionaries and version strings to read(), so neither a shell nor D-Bus is needed. A separate
 * test gives uuidFor() version strings alone. The texts are compared whole, so a change of wording
 * in GnomeShellExtensionState has to be made here too.
 */
#include "CaseName.h"

#include "platform/linux/compositor/GnomeShellExtensionState.h"

#include <gtest/gtest.h>

#include <QVariantList>

#include <ostream>

namespace {

// GetExtensionInfo's dictionary as the shell serializes it: the state as a
// double, the metadata beside it.
QVariantMap info(double state, QVariantList shellVersions = {QStringLiteral("45"), QStringLiteral("49")},
                 const char* error = "")
{
    return {{QStringLiteral("uuid"), QStringLiteral("brisko-focus@brisko.org")},
            {QStringLiteral("state"), state},
            {QStringLiteral("error"), QString::fromUtf8(error)},
            {QStringLiteral("shell-version"), shellVersions}};
}

struct StateCase {
    const char* name;
    // The full version as the shell gives it; the texts name only its first number, so "51.0"
    // becomes "GNOME Shell 51".
    const char* shellVersion;
    // An empty map is how a shell that does not know the UUID answers, and is told apart from a
    // dictionary with a state in it.
    QVariantMap info;
    bool running;
    // Empty: no words of its own, the panel's general notice stands.
    const char* whyNot;
};

// Several states may share one text: 2, 6 and 7 all read as the extension being off. States 5 and
// 8 are not running either but give no text, while a number outside the known ones, such as 12, is
// quoted in it. For state 4 the releases come from shell-version: 45 and 49 give "45–49", 45 alone
// gives "45", and a dictionary without the list gives "another release".
const StateCase cases[] = {
    {"active on 48", "48.7", info(1), true, ""},
    {"enabled on 43, the same number", "43.9", info(1, {QStringLiteral("43"), QStringLiteral("44")}), true, ""},
    {"refused by 51 as out of date", "51.0", info(4),
     false,
     "GNOME Shell 51 turned Brisko's extension away as made for GNOME 45–49, so Brisko sees only X11 windows "
     "(Resolve is one): a newer Brisko brings one for it."},
    {"refused, made for one release", "52.1", info(4, {QStringLiteral("45")}), false,
     "GNOME Shell 52 turned Brisko's extension away as made for GNOME 45, so Brisko sees only X11 windows "
     "(Resolve is one): a newer Brisko brings one for it."},
    {"refused by 43, which names no release", "43.9",
     {{QStringLiteral("uuid"), QStringLiteral("brisko-focus-legacy@brisko.org")}, {QStringLiteral("state"), 4.0}},
     false,
     "GNOME Shell 43 turned Brisko's extension away as made for another release, so Brisko sees only X11 windows "
     "(Resolve is one): a newer Brisko brings one for it."},
    {"turned off by the user", "48.7", info(2), false,
     "Brisko's GNOME Shell extension is off, so Brisko sees only X11 windows (Resolve is one): turn it on in the "
     "Extensions app, or with gnome-extensions enable brisko-focus@brisko.org."},
    {"never turned on since the shell started", "48.7", info(6), false,
     "Brisko's GNOME Shell extension is off, so Brisko sees only X11 windows (Resolve is one): turn it on in the "
     "Extensions app, or with gnome-extensions enable brisko-focus@brisko.org."},
    {"legacy one off on 44", "44.2", info(2), false,
     "Brisko's GNOME Shell extension is off, so Brisko sees only X11 windows (Resolve is one): turn it on in the "
     "Extensions app, or with gnome-extensions enable brisko-focus-legacy@brisko.org."},
    {"being turned off", "48.7", info(7), false,
     "Brisko's GNOME Shell extension is off, so Brisko sees only X11 windows (Resolve is one): turn it on in the "
     "Extensions app, or with gnome-extensions enable brisko-focus@brisko.org."},
    {"failed as it started", "48.7", info(3, {}, "TypeError: x is undefined"), false,
     "Brisko's GNOME Shell extension failed (TypeError: x is undefined), so Brisko sees only X11 windows (Resolve "
     "is one): logging out and in again starts it anew."},
    {"not installed: the shell knows no such UUID", "48.7", {}, false,
     "Brisko's GNOME Shell extension is not installed, so Brisko sees only X11 windows (Resolve is one): the "
     "manual says where it goes."},
    {"removed while the shell runs", "48.7", info(99), false,
     "Brisko's GNOME Shell extension was removed, so Brisko sees only X11 windows (Resolve is one): the manual "
     "says where it goes."},
    {"starting", "48.7", info(8), false, ""},
    {"being downloaded", "48.7", info(5), false, ""},
    {"a state this Brisko does not know", "53.0", info(12), false,
     "GNOME Shell gives Brisko's extension the unknown state 12, so Brisko sees only X11 windows (Resolve is one): "
     "the manual says how to check it."},
};

// gtest names a case by its name, not its bytes.
void PrintTo(const StateCase& c, std::ostream* out)
{
    *out << c.name;
}

class GnomeShellExtensionStateTest : public testing::TestWithParam<StateCase> {};

TEST_P(GnomeShellExtensionStateTest, SaysWhetherTheExtensionRunsAndWhyNot)
{
    const StateCase& c = GetParam();
    const GnomeShellExtensionState::Reading reading =
        GnomeShellExtensionState::read(QString::fromLatin1(c.shellVersion), c.info);
    // EXPECT rather than ASSERT, so a wrong flag does not hide what the text below was.
    EXPECT_EQ(reading.running, c.running);
    // toStdString() gives UTF-8, so the dash in "45–49" matches only while this source is compiled
    // as UTF-8 too. The comparison is by content, since one side is a std::string.
    EXPECT_EQ(reading.whyNot.toStdString(), c.whyNot);
}

INSTANTIATE_TEST_SUITE_P(States, GnomeShellExtensionStateTest, testing::ValuesIn(cases), caseName<StateCase>);

// The line runs between 44 and 45, as GNOME Shell 45 began to load extensions as ES modules and
// the older format no longer works there.
TEST(GnomeShellExtensionUuid, FollowsTheFormatTheShellLoads)
{
    // The bare "44" has no dot, so the version must be readable without a minor part.
    for (const char* legacy : {"43.9", "44.2", "44"})
        EXPECT_EQ(GnomeShellExtensionState::uuidFor(QString::fromLatin1(legacy)).toStdString(),
                  "brisko-focus-legacy@brisko.org")
            << legacy;
    // "52.alpha" is a pre-release version: what follows the dot need not be a number and must not
    // upset the choice.
    for (const char* modules : {"45.0", "48.7", "51.0", "52.alpha"})
        EXPECT_EQ(GnomeShellExtensionState::uuidFor(QString::fromLatin1(modules)).toStdString(),
                  "brisko-focus@brisko.org")
            << modules;
}

} // namespace
