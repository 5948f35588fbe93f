#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// The panel's dark scheme and type: sizes are logical pixels, as points are on
// the desktop the design comes from.
namespace PanelStyle {

inline constexpr int width = 320;
inline constexpr int padding = 14;

inline QColor text() { return QColor(0xEB, 0xEB, 0xEB); }
inline QColor secondaryText() { return QColor(0xEB, 0xEB, 0xEB, 140); }
inline QColor tertiaryText() { return QColor(0xEB, 0xEB, 0xEB, 80); }
inline QColor background() { return QColor(0x26, 0x26, 0x28); }
inline QColor accent() { return QColor(0x0A, 0x84, 0xFF); }
inline QColor yellow() { return QColor(0xFF, 0xD6, 0x0A); }

inline QFont font(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// For texts that count. The desktop's UI fonts (DejaVu Sans, Cantarell, Noto
// Sans) draw their default digits at one width already, which is what keeps a
// counting text from jittering.
inline QFont digitsFont(int pixels)
{
    return font(pixels);
}

QPalette palette();

} // namespace PanelStyle
