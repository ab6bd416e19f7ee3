// The interface colours of the settings window, its drop overlay, the display palette, the
// switch highlight and the display flash, in sRGB.
#pragma once

#include <QColor>

namespace pivora {

struct Palette {
    static constexpr QColor navy{24, 32, 46};         // drop overlay cells, the display palette
    static constexpr QColor navyActive{38, 61, 102};  // the highlighted drop overlay cell
    static constexpr QColor accent{127, 162, 230};    // selections, outlines, the switch highlight
    static constexpr QColor amber{214, 163, 74};      // the display flash, the palette's selected tile
};

// `colour` at opacity `alpha` (0 to 1).
inline QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

}  // namespace pivora
