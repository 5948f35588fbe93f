#pragma once

#include "updates/UpdateFeed.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

// Looks for a newer Brisko once at launch and once a day, and publishes what it
// finds in `available`. Failures leave `available` as it was, silently.
//
// Threading: main thread only; the network reply is handled there too.
class Updates : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds requestTimeout{10'000};
    static constexpr std::chrono::milliseconds checkInterval{86'400'000};
    // A longer reply is a failed check.
    static constexpr qint64 maxReplyBytes = 65'536;

    // The one checker, fetching the feed of the build's update host.
    static Updates& shared();

    Updates(QUrl feed, QUrl page, std::chrono::milliseconds timeout = requestTimeout, QObject* parent = nullptr);

    // A check now, then one every day.
    void start();
    // Starts one fetch of the feed and returns at once.
    void check();

    const std::optional<AvailableUpdate>& available() const { return available_; }

    // The running version, or "0" when the build has none.
    static QString currentVersion();
    static QString versionOrZero(const char* buildVersion);
    static bool isVersion(QStringView candidate, QStringView base) { return UpdateFeed::isVersion(candidate, base); }

    static QUrl defaultFeedURL();
    static QUrl defaultPageURL();
    const QUrl& feedURL() const { return feedURL_; }
    const QUrl& pageURL() const { return pageURL_; }
    const QTimer& timer() const { return timer_; }

signals:
    // Every assignment, also of an equal value.
    void availableChanged();
    // After each check, whatever its outcome.
    void checked();

private:
    void publish(const AvailableUpdate& update);

    const QUrl feedURL_;
    const QUrl pageURL_;
    const std::chrono::milliseconds timeout_;
    QNetworkAccessManager network_;
    QTimer timer_;
    std::optional<AvailableUpdate> available_;
};
