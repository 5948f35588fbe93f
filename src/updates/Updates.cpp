#include "updates/Updates.h"

#include <QNetworkReply>
#include <QNetworkRequest>

Updates& Updates::shared()
{
    static Updates* const instance = new Updates(defaultFeedURL(), defaultPageURL());
    return *instance;
}

Updates::Updates(QUrl feed, QUrl page, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , feedURL_(std::move(feed))
    , pageURL_(std::move(page))
    , timeout_(timeout)
{
    timer_.setInterval(checkInterval);
    connect(&timer_, &QTimer::timeout, this, &Updates::check);
}

void Updates::start()
{
    check();
    timer_.start();
}

void Updates::check()
{
    QNetworkRequest request(feedURL_);
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // The status is not looked at: a body that comes with an error status
        // is read like any other. A transport failure leaves no body.
        const QByteArray body = reply->readAll();
        if (!body.isEmpty()) {
            if (const auto update = UpdateFeed::accept(body, currentVersion(), pageURL_))
                publish(*update);
        }
        emit checked();
    });
}

void Updates::publish(const AvailableUpdate& update)
{
    available_ = update;
    emit availableChanged();
}

QString Updates::versionOrZero(const char* buildVersion)
{
    if (!buildVersion || *buildVersion == '\0')
        return QStringLiteral("0");
    return QString::fromUtf8(buildVersion);
}

QString Updates::currentVersion()
{
    return versionOrZero(BRISKO_VERSION);
}

QUrl Updates::defaultFeedURL()
{
    static const QUrl url(QStringLiteral("https://" BRISKO_UPDATE_HOST "/updates/brisko.json"));
    return url;
}

QUrl Updates::defaultPageURL()
{
    static const QUrl url(QStringLiteral("https://" BRISKO_UPDATE_HOST "/apps/brisko/"));
    return url;
}
