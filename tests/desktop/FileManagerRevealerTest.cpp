#include "platform/linux/session/FileManagerRevealer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QTest>
#include <QTimer>

namespace {

// org.freedesktop.FileManager1 on its own connection to the test's session
// bus, answering ShowItems after `delay`, or with an error.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    FakeFileManager(std::chrono::milliseconds answerDelay, bool answerWithError)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager")))
        , delay(answerDelay)
        , failing(answerWithError)
    {
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    ~FakeFileManager() override
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }

    QStringList asked;
    bool answered = false;

public slots:
    void ShowItems(const QStringList& uris, const QString&, const QDBusMessage& message)
    {
        asked += uris;
        message.setDelayedReply(true);
        QTimer::singleShot(delay, this, [this, message] {
            bus.send(failing ? message.createErrorReply(QDBusError::Failed, QStringLiteral("cannot show"))
                             : message.createReply());
            answered = true;
        });
    }

private:
    QDBusConnection bus;
    std::chrono::milliseconds delay;
    bool failing;
};

// Stands in for the desktop's opener of file: URLs, the fallback's way out.
class Opener : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class FileManagerRevealerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        opener = std::make_unique<Opener>();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), opener.get(), "open");
    }
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        opener.reset();
    }

    // The file manager takes its time; the interface goes on meanwhile, and
    // its answer, when it comes, needs no fallback.
    void revealNeverWaitsForTheFileManager()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        FakeFileManager manager(std::chrono::milliseconds(1500), false);
        FileManagerRevealer revealer;
        revealer.reveal(QStringLiteral("/opt/brisko/Docs/Brisko AI Guide.md"));

        bool loopTurned = false;
        QTimer::singleShot(0, this, [&] { loopTurned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(loopTurned, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(manager.asked,
                                  QStringList{QStringLiteral("file:///opt/brisko/Docs/Brisko%20AI%20Guide.md")}, 1000);
        QVERIFY2(!manager.answered, "the event loop was held up until the file manager answered");
        QTRY_VERIFY_WITH_TIMEOUT(manager.answered, 5000);
        QTest::qWait(200);
        QVERIFY(opener->opened.isEmpty());
    }

    void withoutAFileManagerTheFolderOpens_data()
    {
        QTest::addColumn<bool>("managerPresent");
        QTest::newRow("no file manager on the bus") << false;
        QTest::newRow("the file manager fails") << true;
    }
    void withoutAFileManagerTheFolderOpens()
    {
        QFETCH(bool, managerPresent);
        std::unique_ptr<FakeFileManager> manager;
        if (managerPresent)
            manager = std::make_unique<FakeFileManager>(std::chrono::milliseconds(0), true);
        FileManagerRevealer revealer;
        revealer.reveal(QStringLiteral("/opt/brisko/Docs/Brisko AI Guide.md"));
        QTRY_COMPARE_WITH_TIMEOUT(opener->opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/opt/brisko/Docs"))},
                                  5000);
    }

private:
    std::unique_ptr<Opener> opener;
};

QTEST_MAIN(FileManagerRevealerTest)
#include "FileManagerRevealerTest.moc"
