#include "updates/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// An optional sign and one or more ASCII digits that fit in 64 bits; anything
// else counts as 0.
std::int64_t componentValue(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return 0;
    // Accumulate toward the sign's limit so that the most negative value fits.
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c.unicode() - u'0';
        if (negative) {
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10)
                return 0;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                return 0;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::vector<std::int64_t> components(QStringView version)
{
    std::vector<std::int64_t> values;
    for (const QStringView part : version.split(u'.', Qt::SkipEmptyParts))
        values.push_back(componentValue(part));
    return values;
}

} // namespace

bool UpdateFeed::isVersion(QStringView candidate, QStringView base)
{
    const std::vector<std::int64_t> newer = components(candidate);
    const std::vector<std::int64_t> older = components(base);
    const std::size_t length = std::max(newer.size(), older.size());
    for (std::size_t i = 0; i < length; ++i) {
        const std::int64_t a = i < newer.size() ? newer[i] : 0;
        const std::int64_t b = i < older.size() ? older[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

bool UpdateFeed::isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

std::optional<AvailableUpdate> UpdateFeed::accept(const QByteArray& body, QStringView currentVersion,
                                                  const QUrl& pageURL)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject feed = document.object();
    for (auto member = feed.begin(); member != feed.end(); ++member) {
        if (!member.value().isString())
            return std::nullopt;
    }
    const auto version = feed.constFind(u"version");
    if (version == feed.constEnd())
        return std::nullopt;
    const QString versionText = version.value().toString();
    if (!isVersion(versionText, currentVersion))
        return std::nullopt;

    QUrl page = pageURL;
    if (const auto url = feed.constFind(u"url"); url != feed.constEnd()) {
        // The banner hands this address to the desktop's opener: only a web
        // page may come from the network, never a local file or another scheme.
        const QUrl named(url.value().toString(), QUrl::StrictMode);
        if (isWebPage(named))
            page = named;
    }
    return AvailableUpdate{versionText, page};
}
