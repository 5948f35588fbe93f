#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// A newer release named by the update feed, with the page to open for it.
struct AvailableUpdate {
    QString version;
    QUrl url;

    friend bool operator==(const AvailableUpdate&, const AvailableUpdate&) = default;
};

// The rules by which a fetched feed is read. Pure functions: safe on any thread.
namespace UpdateFeed {

// True when `candidate` names a later dotted version than `base`. Components are
// signed 64-bit integers; a component that is not one counts as 0, empty
// components are dropped and a shorter list is padded with zeros.
bool isVersion(QStringView candidate, QStringView base);

// Reads a feed body: a JSON object whose values are all strings, with a
// "version" newer than `currentVersion`. The page is the feed's "url" when that
// is an absolute http(s) address with a host, else `pageURL`. Nothing for any
// other body.
std::optional<AvailableUpdate> accept(const QByteArray& body, QStringView currentVersion, const QUrl& pageURL);

// A feed "url" that Brisko may hand to the browser.
bool isWebPage(const QUrl& url);

} // namespace UpdateFeed
