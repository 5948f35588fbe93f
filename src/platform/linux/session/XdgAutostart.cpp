#include "platform/linux/session/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

#include <algorithm>

namespace {

// Marks the entry as Brisko's, whatever the user renamed in it.
constexpr QStringView ownerLine = u"X-Brisko-LoginItem=true";

void reportFailure(const QString& reason)
{
    qWarning().noquote() << QStringLiteral("Brisko: login item change failed: ") + reason;
}

bool needsQuoting(QChar c)
{
    // The Exec key's reserved characters, and a carriage return, which no
    // launcher should be left to split an argument on.
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

QString XdgAutostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/brisko.desktop");
}

QString XdgAutostart::execValue(const QString& program)
{
    QString argument = program;
    if (std::any_of(program.begin(), program.end(), needsQuoting)) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        argument = quoted + u'"';
    }
    // A reader undoes the string escapes first and applies the Exec rules to
    // the result, so they are written last. A newline, tab or carriage return
    // written as itself would end the line or be lost from it; % starts a
    // field code.
    QString value;
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        case u'%': value += QStringLiteral("%%"); break;
        default: value += c;
        }
    }
    return value;
}

QString XdgAutostart::desktopEntry(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Brisko\n"
                          "Comment=Playhead scrubbing for video editors\n"
                          "Exec=%1 %3\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n"
                          "%2\n")
        .arg(execValue(program), ownerLine,
             QString::fromLatin1(launchArgument.data(), static_cast<qsizetype>(launchArgument.size())));
}

namespace {

struct EntryState {
    bool exists = false;
    bool ours = false;
    bool hidden = false;
};

// Reads the keys that matter from the entry's main group.
EntryState readEntry(const QString& path)
{
    EntryState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return state;
    state.exists = true;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        if (line == ownerLine)
            state.ours = true;
        else if (line.section(u'=', 0, 0).trimmed() == u"Hidden")
            state.hidden = line.section(u'=', 1).trimmed() == u"true";
    }
    return state;
}

} // namespace

void XdgAutostart::set(bool on)
{
    const QString path = entryPath();
    if (!on) {
        // Only Brisko's own entry is removed; an absent one is already off.
        const EntryState state = readEntry(path);
        if (state.exists && state.ours && !QFile::remove(path))
            reportFailure(QStringLiteral("cannot remove %1").arg(path));
        return;
    }

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        reportFailure(QStringLiteral("cannot create %1").arg(folder));
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportFailure(file.errorString());
        return;
    }
    file.write(desktopEntry(QCoreApplication::applicationFilePath()).toUtf8());
    if (!file.commit())
        reportFailure(file.errorString());
}

bool XdgAutostart::isEnabled()
{
    const EntryState state = readEntry(entryPath());
    return state.exists && state.ours && !state.hidden;
}
