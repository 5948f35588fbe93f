#include "ui/Banner.h"

#include "ui/PanelStyle.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>

Banner::Banner(QColor fill, QWidget* parent)
    : QFrame(parent)
    , fill_(std::move(fill))
{
    // The whole inset: a banner's layout adds no margin of its own.
    setContentsMargins(10, 10, 10, 10);
}

void Banner::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    QFrame::paintEvent(event);
}

QWidget* Banner::titled(const QIcon& symbol, const QString& text, const QColor& color)
{
    auto* title = new QWidget;
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* icon = new QLabel;
    icon->setPixmap(symbol.pixmap(14, 14));
    row->addWidget(icon);
    auto* label = new QLabel(text);
    label->setFont(PanelStyle::font(12, QFont::DemiBold));
    QPalette tinted = label->palette();
    tinted.setColor(QPalette::WindowText, color);
    label->setPalette(tinted);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return title;
}

QLabel* Banner::wrapping(const QString& text, int pixels, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setFont(PanelStyle::font(pixels));
    label->setWordWrap(true);
    QPalette tinted = label->palette();
    tinted.setColor(QPalette::WindowText, color);
    label->setPalette(tinted);
    return label;
}
