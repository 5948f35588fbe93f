#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QString>

// The program's icon: a timeline with a playhead between two chevrons, drawn in
// code on every call (nothing is cached). Only the drawing's alpha carries
// meaning; the colour comes from where it is shown.
namespace MenuBarIcon {

inline constexpr qreal width = 20;
inline constexpr qreal height = 16;

qreal alpha(bool active);
// The colour to draw in on a background of `bar`: white on a dark bar, black
// on a light one, judged by perceived brightness.
QColor inkFor(const QColor& bar);
QString description(bool active);

// Draws the five shapes into a 20 × 16 space whose origin is the top left.
void draw(QPainter& painter, bool active, const QColor& color);
// The icon at `scale` device pixels per point, transparent around the drawing.
QImage image(bool active, const QColor& color, qreal scale = 1.0);
// For a tray: 1× and 2×, and square sizes for trays that ask for them.
QIcon icon(bool active, const QColor& color);
// The name of the same drawing as an installed monochrome icon
// ("brisko-symbolic", or "brisko-off-symbolic" at the inactive alpha).
QString symbolicName(bool active);
// `icon` carrying symbolicName, for trays that recolour named icons.
QIcon trayIcon(bool active, const QColor& color);

} // namespace MenuBarIcon
