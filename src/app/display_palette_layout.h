// The display palette's geometry and placement, free of any toolkit: the tiles, the glyph
// drawn to a display's proportions, the tile under a release, where the strip goes on screen
// and the text its position is kept in. The strip and its tiles are measured in points, in
// the strip's own coordinates; its place on screen in the desktop's global space (root
// pixels, top left origin), where `scale` root pixels make a point.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "desktop/geometry.h"

namespace pivora {

// One tile: a display that takes part in switching.
struct PaletteItem {
    std::string id;
    int number = 0;  // its position among the active displays, from 1
    std::string name;
    Size size;  // only its proportions count

    friend bool operator==(const PaletteItem&, const PaletteItem&) = default;
};

namespace PaletteLayout {

inline constexpr double pad = 6;
inline constexpr Size tileSize{104, 50};
inline constexpr double tilePitch = tileSize.width + pad;
// How far the pointer must travel before a press becomes a drag of the strip.
inline constexpr double dragThreshold = 3;
// Margin of the default place from the top-right corner of the work area.
inline constexpr double defaultMargin = 16;
// How much of the strip must stay on some screen for a place to count.
inline constexpr double visibleInset = 8;

// The strip: one tile per item, room for one when there is none.
Size stripSize(std::size_t itemCount);
Rect tileRect(std::size_t index);
// The display's outline on its tile: 28 wide, at most 20 high.
Size glyphSize(Size display);
// The tile under a point of the strip, if any; the gaps select nothing.
std::optional<std::size_t> tileAt(Point point, std::size_t itemCount);
bool isDrag(Point pressed, Point now);

// 16 points inside the top-right corner of `workArea`.
Point defaultOrigin(Size strip, const Rect& workArea, double scale);
// `wanted` when the strip there, inset by 8 points, meets one of `screens`; `fallback`
// otherwise.
Point placeOrigin(Point wanted, Size strip, const std::vector<Rect>& screens, Point fallback, double scale);

// "{x, y}", read back by parsePointText.
std::string originText(Point origin);

}  // namespace PaletteLayout
}  // namespace pivora
