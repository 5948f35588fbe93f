#include "ui/BannerSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

template <class Draw>
QIcon drawn(Draw draw)
{
    QIcon icon;
    for (const int side : {14, 28}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(side / 14.0, side / 14.0);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon BannerSymbols::warning(const QColor& color)
{
    return drawn([&](QPainter& painter) {
        QPainterPath triangle;
        triangle.moveTo(7, 1);
        triangle.lineTo(13.5, 12.8);
        triangle.lineTo(0.5, 12.8);
        triangle.closeSubpath();
        painter.fillPath(triangle, color);
        painter.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(7, 5), QPointF(7, 8.6));
        painter.drawPoint(QPointF(7, 10.9));
    });
}

QIcon BannerSymbols::download(const QColor& color)
{
    return drawn([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));
        painter.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(7, 3.5), QPointF(7, 10));
        painter.drawPolyline(QVector<QPointF>{{4, 7.3}, {7, 10.3}, {10, 7.3}});
    });
}
