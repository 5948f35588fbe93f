#include "ui/LiveLine.h"

#include "ui/PanelStyle.h"

#include <cmath>

LiveLine::LiveLine(std::shared_ptr<TapWorker> worker, QWidget* parent)
    : QLabel(parent)
    , worker_(std::move(worker))
{
    setFont(PanelStyle::digitsFont(11));
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, PanelStyle::secondaryText());
    setPalette(secondary);
    timer_.setInterval(period);
    connect(&timer_, &QTimer::timeout, this, &LiveLine::refresh);
    refresh();
}

void LiveLine::setActive(bool active)
{
    active_ = active;
    refresh();
}

QString LiveLine::message(std::chrono::system_clock::time_point now) const
{
    return message(active_, active_ ? worker_->latestReadout() : std::nullopt, now);
}

QString LiveLine::message(bool active, const std::optional<ScrubReadout>& readout,
                          std::chrono::system_clock::time_point now)
{
    if (!active)
        return QStringLiteral("Scrubbing is off");
    if (!readout)
        return QStringLiteral("Ready. Waiting for a sideways swipe.");

    const std::int64_t frames = readout->frames;
    QString framesPart = (frames > 0 ? QStringLiteral("+") : QString()) + QString::number(frames)
        + QStringLiteral(" frame") + (frames == 1 || frames == -1 ? QString() : QStringLiteral("s"));

    const double seconds = std::chrono::duration<double>(now - readout->at).count();
    const auto age = static_cast<std::int64_t>(std::trunc(seconds));
    QString agePart;
    if (age < 2)
        agePart = QStringLiteral("now");
    else if (age <= 59)
        agePart = QString::number(age) + QStringLiteral("s ago");
    else
        agePart = QString::number(age / 60) + QStringLiteral("m ago");

    const std::string_view app = displayName(readout->app);
    const std::string_view device = rawValue(readout->device);
    return QStringLiteral("Last scrub: ") + QString::fromUtf8(device.data(), static_cast<qsizetype>(device.size()))
        + QStringLiteral(" in ") + QString::fromUtf8(app.data(), static_cast<qsizetype>(app.size()))
        + QStringLiteral(", ") + framesPart + QStringLiteral(", ") + agePart;
}

void LiveLine::showEvent(QShowEvent* event)
{
    refresh();
    timer_.start();
    QLabel::showEvent(event);
}

void LiveLine::hideEvent(QHideEvent* event)
{
    timer_.stop();
    QLabel::hideEvent(event);
}

void LiveLine::refresh()
{
    setText(message(std::chrono::system_clock::now()));
}
