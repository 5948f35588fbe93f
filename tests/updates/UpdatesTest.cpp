#include "FeedServer.h"

#include "updates/Updates.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

constexpr std::chrono::milliseconds quickTimeout{300};

// Runs one check and waits for it to end, with a generous bound.
void checkOnce(Updates& updates)
{
    QEventLoop loop;
    QObject::connect(&updates, &Updates::checked, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::seconds(15), &loop, &QEventLoop::quit);
    QSignalSpy checked(&updates, &Updates::checked);
    updates.check();
    if (checked.isEmpty())
        loop.exec();
    QCOMPARE(checked.size(), 1);
}

const QUrl page(QStringLiteral("https://brisko.example/apps/brisko/"));

// A valid feed naming 99.0, padded with an extra string member to `size` bytes.
QByteArray feedOfSize(qsizetype size)
{
    const QByteArray head = R"j({"version":"99.0","padding":")j";
    const QByteArray tail = R"j("})j";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

class UpdatesTest : public QObject {
    Q_OBJECT

private slots:
    void feedIsReadByTheRules_data();
    void feedIsReadByTheRules();
    void announcedUpdateStaysWhenTheFeedGoesBack();
    void everyAssignmentNotifiesAndNothingIsCached();
    void silentServerTimesOutQuietly();
    void unreachableServerChangesNothing();
    void startChecksNowAndThenDaily();
    void isVersion_data();
    void isVersion();
    void versionAndAddressesComeFromTheBuild();
};

void UpdatesTest::feedIsReadByTheRules_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("version"); // empty: nothing announced
    QTest::addColumn<QUrl>("url");

    const QUrl releasePage(QStringLiteral("https://downloads.example.org/brisko/99"));
    QTest::newRow("newer with url") << 200 << QByteArray(R"j({"version":"99.0","url":"https://downloads.example.org/brisko/99"})j")
                                    << "99.0" << releasePage;
    QTest::newRow("newer without url") << 200 << QByteArray(R"j({"version":"99.0"})j") << "99.0" << page;
    QTest::newRow("extra string member") << 200 << QByteArray(R"j({"version":"99.0","notes":"faster"})j") << "99.0" << page;
    QTest::newRow("empty url") << 200 << QByteArray(R"j({"version":"99.0","url":""})j") << "99.0" << page;
    QTest::newRow("file url") << 200 << QByteArray(R"j({"version":"99.0","url":"file:///etc/passwd"})j") << "99.0" << page;
    QTest::newRow("javascript url") << 200 << QByteArray(R"j({"version":"99.0","url":"javascript:alert(1)"})j") << "99.0"
                                    << page;
    QTest::newRow("custom scheme") << 200 << QByteArray(R"j({"version":"99.0","url":"steam://run/1"})j") << "99.0" << page;
    QTest::newRow("relative url") << 200 << QByteArray(R"j({"version":"99.0","url":"/apps/brisko/"})j") << "99.0" << page;
    QTest::newRow("http without host") << 200 << QByteArray(R"j({"version":"99.0","url":"http:///x"})j") << "99.0" << page;
    QTest::newRow("plain http page") << 200 << QByteArray(R"j({"version":"99.0","url":"http://example.org/b"})j") << "99.0"
                                     << QUrl(QStringLiteral("http://example.org/b"));
    QTest::newRow("verbatim version") << 200 << QByteArray(R"j({"version":"99.0 beta"})j") << "99.0 beta" << page;
    QTest::newRow("error status still read") << 500 << QByteArray(R"j({"version":"99.0"})j") << "99.0" << page;

    QTest::newRow("running version") << 200 << QByteArray(R"j({"version":")j" BRISKO_VERSION R"j("})j") << QString() << QUrl();
    QTest::newRow("older version") << 200 << QByteArray(R"j({"version":"0.0.1"})j") << QString() << QUrl();
    QTest::newRow("number member") << 200 << QByteArray(R"j({"version":"99.0","build":7})j") << QString() << QUrl();
    QTest::newRow("null member") << 200 << QByteArray(R"j({"version":"99.0","url":null})j") << QString() << QUrl();
    QTest::newRow("version not a string") << 200 << QByteArray(R"j({"version":99})j") << QString() << QUrl();
    QTest::newRow("no version") << 200 << QByteArray(R"j({"url":"https://example.org/"})j") << QString() << QUrl();
    QTest::newRow("array body") << 200 << QByteArray(R"j(["99.0"])j") << QString() << QUrl();
    QTest::newRow("string body") << 200 << QByteArray(R"j("99.0")j") << QString() << QUrl();
    QTest::newRow("invalid json") << 200 << QByteArray(R"j({"version":"99.0")j") << QString() << QUrl();
    QTest::newRow("no body") << 200 << QByteArray() << QString() << QUrl();

    // Replies are read up to 64 KiB; a longer one is dropped as a failed check.
    QTest::newRow("64 KiB") << 200 << feedOfSize(65'536) << "99.0" << page;
    QTest::newRow("a byte over 64 KiB") << 200 << feedOfSize(65'537) << QString() << QUrl();
    QTest::newRow("16 MiB") << 200 << feedOfSize(16 << 20) << QString() << QUrl();
}

void UpdatesTest::feedIsReadByTheRules()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, version);
    QFETCH(QUrl, url);

    FeedServer server;
    server.respond(status, body);
    Updates updates(server.url(), page, quickTimeout * 10);
    QSignalSpy changed(&updates, &Updates::availableChanged);
    checkOnce(updates);

    QCOMPARE(server.requests().size(), 1);
    QVERIFY(server.requests().front().startsWith("GET /updates/brisko.json HTTP/1.1"));
    if (version.isEmpty()) {
        QVERIFY(!updates.available());
        QCOMPARE(changed.size(), 0);
    } else {
        QVERIFY(updates.available());
        QCOMPARE(updates.available()->version, version);
        QCOMPARE(updates.available()->url, url);
        QCOMPARE(changed.size(), 1);
    }
}

void UpdatesTest::announcedUpdateStaysWhenTheFeedGoesBack()
{
    FeedServer server;
    Updates updates(server.url(), page, quickTimeout * 10);
    server.respond(200, R"j({"version":"99.1"})j");
    checkOnce(updates);
    server.respond(200, R"j({"version":"0.0.1"})j");
    checkOnce(updates);
    server.respond(404, "not json");
    checkOnce(updates);
    QVERIFY(updates.available());
    QCOMPARE(updates.available()->version, QStringLiteral("99.1"));

    server.respond(200, R"j({"version":"99.2"})j");
    checkOnce(updates);
    QCOMPARE(updates.available()->version, QStringLiteral("99.2"));
}

void UpdatesTest::everyAssignmentNotifiesAndNothingIsCached()
{
    FeedServer server;
    server.respond(200, R"j({"version":"99.0"})j");
    Updates updates(server.url(), page, quickTimeout * 10);
    QSignalSpy changed(&updates, &Updates::availableChanged);
    checkOnce(updates);
    checkOnce(updates);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(server.requests().size(), 2);
}

void UpdatesTest::silentServerTimesOutQuietly()
{
    FeedServer server;
    server.stayQuiet();
    Updates updates(server.url(), page, quickTimeout);
    QSignalSpy changed(&updates, &Updates::availableChanged);
    checkOnce(updates);
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(!updates.available());
    QCOMPARE(changed.size(), 0);
}

void UpdatesTest::unreachableServerChangesNothing()
{
    quint16 closedPort = 0;
    {
        FeedServer gone;
        closedPort = static_cast<quint16>(gone.url().port());
    }
    Updates updates(QUrl(QStringLiteral("http://127.0.0.1:%1/updates/brisko.json").arg(closedPort)), page, quickTimeout);
    checkOnce(updates);
    QVERIFY(!updates.available());
}

void UpdatesTest::startChecksNowAndThenDaily()
{
    FeedServer server;
    server.respond(200, R"j({"version":"99.0"})j");
    Updates updates(server.url(), page, quickTimeout * 10);
    QSignalSpy checked(&updates, &Updates::checked);
    updates.start();
    QVERIFY(checked.wait(15'000));
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(updates.timer().isActive());
    QVERIFY(!updates.timer().isSingleShot());
    QCOMPARE(updates.timer().intervalAsDuration(), std::chrono::milliseconds(86'400'000));
}

void UpdatesTest::isVersion_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("newer");

    QTest::newRow("1.10 > 1.9") << "1.10" << "1.9" << true;
    QTest::newRow("1.2.1 > 1.2") << "1.2.1" << "1.2" << true;
    QTest::newRow("1.2 = 1.2.0") << "1.2" << "1.2.0" << false;
    QTest::newRow("2 > 1.99.99") << "2" << "1.99.99" << true;
    QTest::newRow("1.2-beta counts 0") << "1.2-beta" << "1.2" << false;
    QTest::newRow("1..3 reads 1.3") << "1..3" << "1.2" << true;
    QTest::newRow("ver2 counts 0") << "ver2" << "1" << false;
    QTest::newRow("1.-1 below 1") << "1.-1" << "1" << false;
    QTest::newRow("1.+1 above 1") << "1.+1" << "1" << true;
    QTest::newRow("too large counts 0") << "99999999999999999999" << "1" << false;
    QTest::newRow("empty vs 0") << "" << "0" << false;
    QTest::newRow("equal") << "1.4" << "1.4" << false;
    QTest::newRow("older") << "1.3.9" << "1.4" << false;
    QTest::newRow("leading and trailing dots") << ".1.5." << "1.4" << true;
    QTest::newRow("largest int64") << "9223372036854775807" << "9223372036854775806" << true;
    QTest::newRow("smallest int64") << "1.-9223372036854775808" << "1.-9223372036854775807" << false;
    QTest::newRow("lone sign counts 0") << "1.+" << "1.-1" << true;
    QTest::newRow("space counts 0") << "1. 2" << "1.1" << false;
    QTest::newRow("non-ASCII digit counts 0") << QString::fromUtf8("1.\u0663") << "1.1" << false;
    QTest::newRow("anything over missing base") << "0.0.1" << "0" << true;
}

void UpdatesTest::isVersion()
{
    QFETCH(QString, candidate);
    QFETCH(QString, base);
    QFETCH(bool, newer);
    QCOMPARE(Updates::isVersion(candidate, base), newer);
}

void UpdatesTest::versionAndAddressesComeFromTheBuild()
{
    QCOMPARE(Updates::currentVersion(), QStringLiteral(BRISKO_VERSION));
    QCOMPARE(Updates::versionOrZero(""), QStringLiteral("0"));
    QCOMPARE(Updates::versionOrZero(nullptr), QStringLiteral("0"));
    QCOMPARE(Updates::defaultFeedURL(), QUrl(QStringLiteral("https://" BRISKO_UPDATE_HOST "/updates/brisko.json")));
    QCOMPARE(Updates::defaultPageURL(), QUrl(QStringLiteral("https://" BRISKO_UPDATE_HOST "/apps/brisko/")));
    QCOMPARE(Updates::shared().feedURL(), Updates::defaultFeedURL());
    QVERIFY(Updates::defaultFeedURL().isValid());
}

QTEST_GUILESS_MAIN(UpdatesTest)
#include "UpdatesTest.moc"
