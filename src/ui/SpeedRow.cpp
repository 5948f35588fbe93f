#include "ui/SpeedRow.h"

#include "ui/PanelStyle.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

// 38 is the frame drawn for the design's own font; in a wider one "0.25×" would
// be clipped, so the frame grows to the widest text that a step shows.
int valueFrameWidth(const QFontMetrics& metrics)
{
    int widest = 38;
    for (int k = -8; k <= 8; ++k)
        widest = std::max(widest, metrics.horizontalAdvance(SpeedRow::text(SpeedRow::speedFor(k / 4.0))));
    return widest;
}

} // namespace

double SpeedRow::speedFor(double position)
{
    const double k = std::round(4.0 * position); // std::round takes halves away from zero
    return std::exp2(k / 4.0);
}

double SpeedRow::positionFor(double speed)
{
    return std::log2(speed);
}

QString SpeedRow::text(double speed)
{
    // printf's "%.2g" as the C locale writes it: Qt sets the process locale from
    // the desktop's, where printf would write "1,2".
    char buffer[32];
    const std::to_chars_result written = std::to_chars(std::begin(buffer), std::end(buffer), speed,
                                                       std::chars_format::general, 2);
    return QString::fromLatin1(buffer, written.ptr - buffer) + QChar(0x00D7);
}

SpeedRow::SpeedRow(QWidget* parent)
    : QWidget(parent)
    , slider_(new QSlider(Qt::Horizontal))
    , value_(new QLabel)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Speed")));

    slider_->setRange(-2 * sliderScale, 2 * sliderScale);
    slider_->setTracking(true);
    slider_->setAccessibleName(QStringLiteral("Speed"));
    row->addWidget(slider_, 1);

    value_->setFont(PanelStyle::digitsFont(13));
    value_->setFixedWidth(valueFrameWidth(value_->fontMetrics()));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette secondary = value_->palette();
    secondary.setColor(QPalette::WindowText, PanelStyle::secondaryText());
    value_->setPalette(secondary);
    row->addWidget(value_);

    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        emit speedChosen(speedFor(static_cast<double>(value) / sliderScale));
    });
}

void SpeedRow::display(double speed)
{
    const QSignalBlocker quiet(slider_);
    const double position = positionFor(speed);
    slider_->setValue(std::isfinite(position) ? static_cast<int>(std::lround(position * sliderScale)) : 0);
    value_->setText(text(speed));
}
