#include "platform/linux/session/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <unistd.h>

namespace {

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings.append(message);
}

// The keys of an entry's text in order, and its raw Exec value, read the way a
// desktop-entry reader splits it: a group header, then one key=value a line.
struct EntryText {
    QStringList keys;
    QString exec;
};

std::optional<EntryText> splitEntry(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (lines.size() < 2 || lines.takeFirst() != u"[Desktop Entry]" || !lines.takeLast().isEmpty())
        return std::nullopt;
    EntryText entry;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            return std::nullopt;
        entry.keys.append(line.left(equals));
        if (entry.keys.back() == u"Exec")
            entry.exec = line.mid(equals + 1);
    }
    return entry;
}

const QStringList entryKeys{QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Comment"),
                            QStringLiteral("Exec"), QStringLiteral("Terminal"),
                            QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("X-Brisko-LoginItem")};

// An Exec value read back as a launcher reads it: the string escapes undone
// first, then the arguments split by the quoting rules, then %% made %. Nothing
// for a value that breaks the rules, or that holds a field code.
std::optional<QStringList> execArguments(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        static const QString escaped = QStringLiteral("sntr\\");
        static const QString meant = QStringLiteral(" \n\t\r\\");
        const qsizetype which = escaped.indexOf(value[i]);
        if (which < 0)
            return std::nullopt;
        unescaped += meant[which];
    }

    static const QString reserved = QStringLiteral("\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString argument;
    bool inArgument = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments.append(argument);
            argument.clear();
            inArgument = false;
        } else if (c == u'"') {
            inArgument = true;
            for (++i;; ++i) {
                if (i == unescaped.size())
                    return std::nullopt;
                if (unescaped[i] == u'"')
                    break;
                if (unescaped[i] == u'\\') {
                    if (++i == unescaped.size() || !QStringLiteral("\"`$\\").contains(unescaped[i]))
                        return std::nullopt;
                }
                argument += unescaped[i];
            }
        } else if (reserved.contains(c)) {
            return std::nullopt;
        } else {
            inArgument = true;
            argument += c;
        }
    }
    if (inArgument)
        arguments.append(argument);

    for (QString& each : arguments) {
        QString plain;
        for (qsizetype i = 0; i < each.size(); ++i) {
            if (each[i] == u'%' && (++i == each.size() || each[i] != u'%'))
                return std::nullopt;
            plain += each[i];
        }
        each = plain;
    }
    return arguments;
}

void writeFile(const QString& path, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Each case gets its own XDG config home, so the real autostart folder is never touched.
class XdgAutostartTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        qputenv("XDG_CONFIG_HOME", home->path().toUtf8());
        warnings.clear();
        previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void cleanup() { qInstallMessageHandler(previousHandler); }

    void switchingOnWritesAnEntryThatStartsThisProgram();
    void switchingOffRemovesOnlyBrisko();
    void hiddenOrForeignEntriesReadAsOff_data();
    void hiddenOrForeignEntriesReadAsOff();
    void execValueIsQuotedByTheDesktopEntryRules_data();
    void execValueIsQuotedByTheDesktopEntryRules();
    void programWhosePathHasANewlineStillGetsItsEntry();
    void unwritableAutostartFolderLogsTheFailureAndStaysOff_data();
    void unwritableAutostartFolderLogsTheFailureAndStaysOff();

private:
    QString entry() const { return home->filePath(QStringLiteral("autostart/brisko.desktop")); }

    XdgAutostart loginItem;
    std::unique_ptr<QTemporaryDir> home;
    QtMessageHandler previousHandler = nullptr;
};

void XdgAutostartTest::switchingOnWritesAnEntryThatStartsThisProgram()
{
    QCOMPARE(XdgAutostart::entryPath(), entry());
    QVERIFY(!loginItem.isEnabled());
    loginItem.set(true);
    QVERIFY(loginItem.isEnabled());

    QFile file(entry());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\nName=Brisko\n")));
    const std::optional<EntryText> written = splitEntry(text);
    QVERIFY2(written, qPrintable(text));
    QCOMPARE(written->keys, entryKeys);
    QCOMPARE(execArguments(written->exec), (QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--login")}));
    QVERIFY(warnings.isEmpty());

    loginItem.set(true);
    QVERIFY(loginItem.isEnabled());
}

void XdgAutostartTest::switchingOffRemovesOnlyBrisko()
{
    loginItem.set(false);
    QVERIFY(!loginItem.isEnabled());
    QVERIFY2(warnings.isEmpty(), "nothing to remove is not a failure");

    loginItem.set(true);
    loginItem.set(false);
    QVERIFY(!QFile::exists(entry()));
    QVERIFY(!loginItem.isEnabled());

    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
    writeFile(entry(), foreign);
    loginItem.set(false);
    QFile file(entry());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), foreign);
}

void XdgAutostartTest::hiddenOrForeignEntriesReadAsOff_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("enabled");

    const QByteArray ours = XdgAutostart::desktopEntry(QStringLiteral("/usr/bin/brisko")).toUtf8();
    QTest::newRow("ours") << ours << true;
    QTest::newRow("ours, hidden") << ours + "Hidden=true\n" << false;
    QTest::newRow("ours, hidden=false") << ours + "Hidden=false\n" << true;
    QTest::newRow("someone else's") << QByteArray("[Desktop Entry]\nType=Application\nExec=brisko\n") << false;
    QTest::newRow("marker in another group")
        << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action a]\nX-Brisko-LoginItem=true\n") << false;
}

void XdgAutostartTest::hiddenOrForeignEntriesReadAsOff()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, enabled);
    writeFile(entry(), text);
    QCOMPARE(loginItem.isEnabled(), enabled);
}

void XdgAutostartTest::execValueIsQuotedByTheDesktopEntryRules_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << "/usr/bin/brisko" << "/usr/bin/brisko";
    QTest::newRow("space") << "/opt/my apps/brisko" << "\"/opt/my apps/brisko\"";
    QTest::newRow("double quote") << "/opt/a\"b/brisko" << "\"/opt/a\\\\\"b/brisko\"";
    QTest::newRow("dollar and backtick") << "/opt/$x`y/brisko" << "\"/opt/\\\\$x\\\\`y/brisko\"";
    QTest::newRow("backslash") << "/opt/a\\b/brisko" << "\"/opt/a\\\\\\\\b/brisko\"";
    QTest::newRow("percent") << "/opt/100%/brisko" << "/opt/100%%/brisko";
    QTest::newRow("single quote") << "/home/o'neil/brisko" << "\"/home/o'neil/brisko\"";
    QTest::newRow("newline") << "/opt/a\nb/brisko" << "\"/opt/a\\nb/brisko\"";
    QTest::newRow("tab") << "/opt/a\tb/brisko" << "\"/opt/a\\tb/brisko\"";
    QTest::newRow("carriage return") << "/opt/a\rb/brisko" << "\"/opt/a\\rb/brisko\"";
    QTest::newRow("backslash before n") << "/opt/a\\nb/brisko" << "\"/opt/a\\\\\\\\nb/brisko\"";
    QTest::newRow("all at once") << "/opt/1%\n\"$\\\t'b/brisko" << "\"/opt/1%%\\n\\\\\"\\\\$\\\\\\\\\\t'b/brisko\"";
}

void XdgAutostartTest::execValueIsQuotedByTheDesktopEntryRules()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(XdgAutostart::execValue(program), exec);
    // Read back as a launcher would, from an entry whose every key is on its own line.
    const std::optional<EntryText> entry = splitEntry(XdgAutostart::desktopEntry(program));
    QVERIFY(entry);
    QCOMPARE(entry->keys, entryKeys);
    // The login item says so, so that Brisko starts quietly.
    QCOMPARE(entry->exec, exec + QStringLiteral(" --login"));
    QCOMPARE(execArguments(entry->exec), (QStringList{program, QStringLiteral("--login")}));
}

void XdgAutostartTest::programWhosePathHasANewlineStillGetsItsEntry()
{
    // A copy of this test program, run from a folder whose name holds a newline,
    // switches its own entry on and reads it back.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString self = QCoreApplication::applicationFilePath();
    const QString copy = folder.filePath(QStringLiteral("Brisko\nbuild/") + QFileInfo(self).fileName());
    QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
    QVERIFY(QFile::copy(self, copy));

    const QString function = QStringLiteral("switchingOnWritesAnEntryThatStartsThisProgram");
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(copy, {function});
    QVERIFY(run.waitForFinished(-1));
    const QString output = QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    const QString passed = QStringLiteral("PASS   : %1::%2()").arg(QLatin1String(metaObject()->className()), function);
    QVERIFY2(output.contains(passed), qPrintable(output));
}

void XdgAutostartTest::unwritableAutostartFolderLogsTheFailureAndStaysOff_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("a file stands where the folder goes") << false;
    QTest::newRow("read-only folder") << true;
}

void XdgAutostartTest::unwritableAutostartFolderLogsTheFailureAndStaysOff()
{
    QFETCH(bool, readOnly);
    const QString folder = home->filePath(QStringLiteral("autostart"));
    if (readOnly) {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else {
        writeFile(folder, "not a folder");
    }
    loginItem.set(true);
    if (readOnly)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString prefix = QStringLiteral("Brisko: login item change failed: ");
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.front().startsWith(prefix));
    QVERIFY(warnings.front().size() > prefix.size());
    QVERIFY(!loginItem.isEnabled());
}

QTEST_GUILESS_MAIN(XdgAutostartTest)
#include "XdgAutostartTest.moc"
