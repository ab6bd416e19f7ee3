// The palette's geometry and placement.
#include "app/display_palette_layout.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace pivora::PaletteLayout {
namespace {

// Works out the palette's rectangles, hit tests and placement as pure functions that keep no
// state. Tile and glyph sizes are in points, while the two placement functions multiply by the
// scale to reach root pixels. Rectangles that only share an edge do not meet.
bool meets(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

Size stripSize(std::size_t itemCount) {
    // The pitch holds a tile and the gap after it, so the extra pad is the left margin: three
    // items give 3 * 110 + 6 = 336 by 62.
    return {static_cast<double>(std::max<std::size_t>(itemCount, 1)) * tilePitch + pad, tileSize.height + 2 * pad};
}

Rect tileRect(std::size_t index) {
    return {pad + static_cast<double>(index) * tilePitch, pad, tileSize.width, tileSize.height};
}

Size glyphSize(Size display) {
    constexpr double width = 28;
    constexpr double maxHeight = 20;
    if (display.height <= 0) return {width, 17.5};
    const double ratio = display.width / display.height;
    const double height = width / ratio;
    // A 1920 by 1080 display stays at 28 by 15.75; turned upright it would be nearly 50 high, so
    // it becomes 11.25 by 20.
    if (height > maxHeight) return {ratio * maxHeight, maxHeight};
    return {width, height};
}

std::optional<std::size_t> tileAt(Point point, std::size_t itemCount) {
    for (std::size_t i = 0; i < itemCount; ++i) {
        if (tileRect(i).contains(point)) return i;
    }
    return std::nullopt;
}

bool isDrag(Point pressed, Point now) { return std::hypot(now.x - pressed.x, now.y - pressed.y) >= dragThreshold; }

Point defaultOrigin(Size strip, const Rect& workArea, double scale) {
    return {workArea.maxX() - (strip.width + defaultMargin) * scale, workArea.minY() + defaultMargin * scale};
}

Point placeOrigin(Point wanted, Size strip, const std::vector<Rect>& screens, Point fallback, double scale) {
    const double inset = visibleInset * scale;
    // At scale 2 the inset is 16 pixels on each side, so a strip showing only a narrower sliver
    // goes to the fallback.
    const Rect kept{wanted.x + inset, wanted.y + inset, strip.width * scale - 2 * inset,
                    strip.height * scale - 2 * inset};
    const bool visible = std::ranges::any_of(screens, [&](const Rect& screen) { return meets(kept, screen); });
    return visible ? wanted : fallback;
}

std::string originText(Point origin) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(10);  // whole pixels stay whole, far from the exponent form
    text << '{' << origin.x << ", " << origin.y << '}';
    return text.str();
}

}  // namespace pivora::PaletteLayout
