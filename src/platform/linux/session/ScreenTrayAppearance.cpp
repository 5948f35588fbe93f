#include "platform/linux/session/ScreenTrayAppearance.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

std::optional<QColor> ScreenTrayAppearance::barColour(const QRect& iconGeometry)
{
    if (!iconGeometry.isValid())
        return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.center());
    if (!screen)
        return std::nullopt;
    const QRect local = iconGeometry.translated(-screen->geometry().topLeft());
    const QImage pixels = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
    if (pixels.isNull() || pixels.width() < 2 || pixels.height() < 2)
        return std::nullopt;
    // The commonest colour of the outermost ring of pixels: the bar shows
    // there, where at most the tips of the drawing reach.
    QHash<QRgb, int> seen;
    const auto add = [&](int x, int y) { ++seen[pixels.pixel(x, y) | 0xff000000u]; };
    for (int x = 0; x < pixels.width(); ++x) {
        add(x, 0);
        add(x, pixels.height() - 1);
    }
    for (int y = 1; y + 1 < pixels.height(); ++y) {
        add(0, y);
        add(pixels.width() - 1, y);
    }
    const auto commonest = std::max_element(seen.cbegin(), seen.cend());
    return QColor::fromRgb(commonest.key());
}
