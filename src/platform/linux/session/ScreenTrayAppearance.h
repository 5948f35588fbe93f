#pragma once

#include "platform/TrayAppearance.h"

// The bar's colour as the screen shows it: the pixels along the edge of the
// icon's place, which the icon's drawing never reaches. Reading the screen
// back works on X11 (XEmbed trays); where it cannot be read, nothing.
//
// Threading: main thread only.
class ScreenTrayAppearance : public TrayAppearance {
public:
    std::optional<QColor> barColour(const QRect& iconGeometry) override;
};
