#include "ui/SwitchControl.h"

#include "ui/PanelStyle.h"

#include <QPainter>

SwitchControl::SwitchControl(Size size, QWidget* parent)
    : QAbstractButton(parent)
    , size_(size)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

QSize SwitchControl::sizeHint() const
{
    return size_ == Size::regular ? QSize(38, 22) : QSize(26, 15);
}

void SwitchControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? PanelStyle::accent() : QColor(0x5A, 0x5A, 0x5E));
    painter.drawRoundedRect(track, radius, radius);

    const qreal inset = 2;
    const qreal knob = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setBrush(isEnabled() ? Qt::white : QColor(0xC8, 0xC8, 0xC8));
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(PanelStyle::accent().lighter(140), 1));
        painter.drawRoundedRect(track, radius, radius);
    }
}
