#pragma once

#include <QColor>
#include <QRect>

#include <optional>

// What the tray icon needs to know of the bar it sits in.
//
// Threading: main thread only.
class TrayAppearance {
public:
    virtual ~TrayAppearance() = default;

    // The colour of the bar around an icon shown at `iconGeometry` (screen
    // coordinates), or nothing where it cannot be seen (a tray that gives no
    // position, a display that cannot be read back).
    virtual std::optional<QColor> barColour(const QRect& iconGeometry) = 0;
};
