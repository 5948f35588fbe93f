#include "platform/linux/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings.append(message);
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
    QVERIFY(text.contains(QStringLiteral("\nExec=") + XdgAutostart::execValue(QCoreApplication::applicationFilePath()) + u'\n'));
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
}

void XdgAutostartTest::execValueIsQuotedByTheDesktopEntryRules()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(XdgAutostart::execValue(program), exec);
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
