#pragma once

#include <QSet>
#include <QString>

// The numbers of the scripts KWin holds, read off the D-Bus object paths it
// registers them at: `/<id>` (KWin 5) or `/Scripting/Script<id>` (KWin 6).
//
// KWin numbers a script it loads by how many it holds at that moment, so once
// one is unloaded a new script can get the number of one still loaded. The
// newcomer's path is then taken, and a call meant for it reaches the other.
namespace KWinScriptIds {

// The ids in the answers to Introspect on `/` and on `/Scripting`.
QSet<int> taken(const QString& rootIntrospection, const QString& scriptingIntrospection);

} // namespace KWinScriptIds
