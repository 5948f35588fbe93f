#include "updates/Updates.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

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
    // The feed is a few lines. Neither Qt's buffer nor the body holds more than
    // one byte past the limit, and a reply that goes past it is abandoned, so a
    // wrong or hostile server cannot fill the memory of a program that stays
    // open for weeks.
    reply->setReadBufferSize(maxReplyBytes + 1);
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] {
        *body += reply->read(maxReplyBytes + 1 - body->size());
        if (body->size() > maxReplyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body] {
        reply->deleteLater();
        // The status is not looked at: a body that comes with an error status
        // is read like any other. A transport failure leaves no body.
        if (!body->isEmpty() && body->size() <= maxReplyBytes) {
            if (const auto update = UpdateFeed::accept(*body, currentVersion(), pageURL_))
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
