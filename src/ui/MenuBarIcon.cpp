#include "ui/MenuBarIcon.h"

#include "ui/NamedIconEngine.h"

#include <QPainterPath>
#include <QPixmap>

qreal MenuBarIcon::alpha(bool active)
{
    return active ? 1.0 : 0.4;
}

QColor MenuBarIcon::inkFor(const QColor& bar)
{
    // Rec. 601 weights: green looks brighter than red, red than blue.
    const double brightness = 0.299 * bar.redF() + 0.587 * bar.greenF() + 0.114 * bar.blueF();
    return brightness > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QString MenuBarIcon::description(bool active)
{
    return active ? QStringLiteral("Brisko on") : QStringLiteral("Brisko off");
}

void MenuBarIcon::draw(QPainter& painter, bool active, const QColor& color)
{
    QColor ink = color;
    ink.setAlphaF(static_cast<float>(alpha(active)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const auto stroke = [&](qreal lineWidth, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
        painter.setPen(QPen(ink, lineWidth, Qt::SolidLine, cap, join));
        painter.setBrush(Qt::NoBrush);
    };

    // 1. Timeline bar.
    stroke(1.1, Qt::FlatCap, Qt::MiterJoin);
    painter.drawRoundedRect(QRectF(1.5, 9.5, 17, 5), 1.5, 1.5);

    // 2. Playhead head, a pentagon pointing down.
    QPainterPath head;
    head.moveTo(7, 1);
    head.lineTo(13, 1);
    head.lineTo(13, 4.5);
    head.lineTo(10, 7);
    head.lineTo(7, 4.5);
    head.closeSubpath();
    painter.fillPath(head, ink);

    // 3. Playhead line.
    stroke(1.4, Qt::FlatCap, Qt::MiterJoin);
    painter.drawLine(QPointF(10, 6), QPointF(10, 15.5));

    // 4, 5. Chevrons.
    stroke(1.3, Qt::RoundCap, Qt::RoundJoin);
    painter.drawPolyline(QVector<QPointF>{{4.2, 1.3}, {1, 4}, {4.2, 6.7}});
    painter.drawPolyline(QVector<QPointF>{{15.8, 1.3}, {19, 4}, {15.8, 6.7}});

    painter.restore();
}

QImage MenuBarIcon::image(bool active, const QColor& color, qreal scale)
{
    QImage picture(qRound(width * scale), qRound(height * scale), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setDevicePixelRatio(scale);
    QPainter painter(&picture);
    draw(painter, active, color);
    return picture;
}

QIcon MenuBarIcon::icon(bool active, const QColor& color)
{
    QIcon result;
    for (const qreal scale : {1.0, 2.0}) {
        result.addPixmap(QPixmap::fromImage(image(active, color, scale)));
        // Square trays (StatusNotifierItem hosts) get the drawing centred.
        const int side = qRound(22 * scale);
        QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.translate((side - width * scale) / 2, (side - height * scale) / 2);
        painter.scale(scale, scale);
        draw(painter, active, color);
        painter.end();
        result.addPixmap(QPixmap::fromImage(square));
    }
    return result;
}

QString MenuBarIcon::symbolicName(bool active)
{
    return active ? QStringLiteral("brisko-symbolic") : QStringLiteral("brisko-off-symbolic");
}

QIcon MenuBarIcon::trayIcon(bool active, const QColor& color)
{
    return QIcon(new NamedIconEngine(icon(active, color), symbolicName(active)));
}
