/*
 * Feeds sample D-Bus introspection answers to KWinScriptIds::taken and compares the script ids it
 * finds with the expected ones. Each row carries both answers, the root object's and the one for
 * /Scripting, and ids found in either must be enough.
 */
#include "CaseName.h"

#include "platform/linux/compositor/KWinScriptIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The shapes of KWin's Introspect answers: KWin 5 puts scripts at /<id>
// beside its other root objects, KWin 6 at /Scripting/Script<id>.
const char* const kwin5Root = R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml_data" type="s" direction="out"/></method>
  </interface>
  <node name="0"/>
  <node name="3"/>
  <node name="Compositor"/>
  <node name="Scripting"/>
  <node name="org"/>
</node>)";

const char* const kwin6Scripting = R"(<node>
  <interface name="org.kde.kwin.Scripting">
    <method name="start"/>
  </interface>
  <node name="Script0"/>
  <node name="Script12"/>
</node>)";

struct IdsCase {
    const char* name;
    const char* root;
    const char* scripting;
    std::vector<int> expected;
};

// The signed and padded names have a row because a plain QString::toInt would accept -1, +2 and
// the 4 with a space. Only direct children count: the 7 below org is the object /org/7, not a
// script at /7.
const IdsCase cases[] = {
    {"KWin 5: numbered root nodes", kwin5Root, "<node/>", {0, 3}},
    {"KWin 6: Script<id> under /Scripting", "<node><node name=\"Scripting\"/></node>", kwin6Scripting, {0, 12}},
    {"no answer (an error, KWin gone)", "", "", {}},
    {"names that only look like ids",
     R"(<node><node name="0a"/><node name="-1"/><node name="+2"/><node name=" 4"/></node>)",
     R"(<node><node name="Script"/><node name="Script-1"/><node name="ScriptX"/><node name="script5"/>
        <node name="Script+6"/></node>)",
     {}},
    {"a grandchild is not a script", R"(<node><node name="org"><node name="7"/></node></node>)", "<node/>", {}},
};

class KWinScriptIdsTest : public testing::TestWithParam<IdsCase> {};

TEST_P(KWinScriptIdsTest, ReadsTheNumbersOfTheScriptsKWinHolds)
{
    const IdsCase& c = GetParam();
    const QSet<int> taken = KWinScriptIds::taken(QString::fromUtf8(c.root), QString::fromUtf8(c.scripting));
    // QSet has no fixed order, so the ids are sorted before they are compared with the expected
    // list, which is written in rising order.
    std::vector<int> ids(taken.begin(), taken.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, KWinScriptIdsTest, testing::ValuesIn(cases), caseName<IdsCase>);

} // namespace
