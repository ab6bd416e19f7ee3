// The preset table and the cell-to-rectangle mapping.
#include "display/layout_preset.h"

#include <array>
#include <cmath>
#include <string>

#include "log/log.h"

namespace pivora {
namespace {

// The doubles nearest to 1/3 and 2/3.
constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;

// The three arrays have room for four entries, but only the first `count` belong to the layout.
// The unfilled cells are not empty: LayoutCell's defaults make each one the whole unit square, so
// a reader has to cut the arrays to `count`.
struct Definition {
    LayoutPreset::Kind kind;
    std::string_view rawValue;
    std::string_view title;
    std::size_t count;
    std::array<LayoutCell, 4> cells;
    std::array<std::string_view, 4> logNames;
    std::array<std::string_view, 4> jaNames;
};

using L = LayoutPreset;

// Rows stand in the order of Kind, because definitionOf uses the kind as an index. Neighbouring
// cells spell their common edge with the same constant, as `third` ends one column and starts the
// next; two different values could round apart and open a gap or an overlap.
constexpr std::array<Definition, 10> definitions{{
    {L::leftRight, "leftRight", "左右", 2, {{{0, 0, 0.5, 1}, {0.5, 0, 1, 1}}}, {"Left", "Right"}, {"左", "右"}},
    {L::topBottom, "topBottom", "上下", 2, {{{0, 0, 1, 0.5}, {0, 0.5, 1, 1}}}, {"Top", "Bottom"}, {"上", "下"}},
    {L::threeColumns,
     "threeColumns",
     "3列",
     3,
     {{{0, 0, third, 1}, {third, 0, twoThirds, 1}, {twoThirds, 0, 1, 1}}},
     {"Left", "Center", "Right"},
     {"左", "中", "右"}},
    {L::threeRows,
     "threeRows",
     "3段",
     3,
     {{{0, 0, 1, third}, {0, third, 1, twoThirds}, {0, twoThirds, 1, 1}}},
     {"Top", "Middle", "Bottom"},
     {"上", "中", "下"}},
    {L::grid2x2,
     "grid2x2",
     "4分割",
     4,
     {{{0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}, {0, 0.5, 0.5, 1}, {0.5, 0.5, 1, 1}}},
     {"TopLeft", "TopRight", "BottomLeft", "BottomRight"},
     {"左上", "右上", "左下", "右下"}},
    {L::oneThirdTwoThirds,
     "oneThirdTwoThirds",
     "1/3+2/3",
     2,
     {{{0, 0, third, 1}, {third, 0, 1, 1}}},
     {"Left", "Right"},
     {"左", "右"}},
    {L::twoThirdsOneThird,
     "twoThirdsOneThird",
     "2/3+1/3",
     2,
     {{{0, 0, twoThirds, 1}, {twoThirds, 0, 1, 1}}},
     {"Left", "Right"},
     {"左", "右"}},
    {L::fullScreen, "fullScreen", "全画面", 1, {{{0, 0, 1, 1}}}, {"Full"}, {"全画面"}},
    {L::leftBigRightSplit,
     "leftBigRightSplit",
     "左大＋右上下",
     3,
     {{{0, 0, 0.5, 1}, {0.5, 0, 1, 0.5}, {0.5, 0.5, 1, 1}}},
     {"Left", "TopRight", "BottomRight"},
     {"左", "右上", "右下"}},
    {L::leftSplitRightBig,
     "leftSplitRightBig",
     "左上下＋右大",
     3,
     {{{0, 0, 0.5, 0.5}, {0, 0.5, 0.5, 1}, {0.5, 0, 1, 1}}},
     {"TopLeft", "BottomLeft", "Right"},
     {"左上", "左下", "右"}},
}};

// Evaluated at compile time: swapping two rows stops the build instead of giving layouts each
// other's cells and names. It walks only the rows present, so a new Kind needs its row added here
// by hand, and an entry in `all`.
constexpr bool definitionsInKindOrder() {
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (definitions[i].kind != i) return false;
    }
    return true;
}
static_assert(definitionsInKindOrder());

constexpr std::array<LayoutPreset, 10> all{
    L::leftRight,         L::topBottom,         L::threeColumns, L::threeRows,         L::grid2x2,
    L::oneThirdTwoThirds, L::twoThirdsOneThird, L::fullScreen,   L::leftBigRightSplit, L::leftSplitRightBig};

// The index is not range-checked; it relies on every Kind having its row at its own position.
const Definition& definitionOf(LayoutPreset preset) { return definitions[preset.kind()]; }

// The offset of a fraction along an extent: a cell reaching the far edge takes the whole
// extent, any other edge is rounded down.
double edge(double fraction, double extent) { return fraction >= 1 ? extent : std::floor(fraction * extent); }

}  // namespace

std::span<const LayoutPreset> LayoutPreset::allCases() { return all; }

std::optional<LayoutPreset> LayoutPreset::fromRawValue(std::string_view raw) {
    for (const Definition& d : definitions) {
        if (d.rawValue == raw) return d.kind;
    }
    return std::nullopt;
}

// The fallback is the default-constructed preset, leftRight. A raw text of "foo" logs that the
// layout is unknown and that leftRight is used, so the caller gets a usable preset either way.
LayoutPreset LayoutPreset::fromRawValueOrDefault(std::string_view raw, Log& log) {
    if (const std::optional<LayoutPreset> preset = fromRawValue(raw)) return *preset;
    const LayoutPreset fallback;
    log.write("LAYOUT: unknown layout \"" + std::string(raw) + "\" — using " + std::string(fallback.rawValue()));
    return fallback;
}

std::string_view LayoutPreset::rawValue() const { return definitionOf(*this).rawValue; }

std::string_view LayoutPreset::title() const { return definitionOf(*this).title; }

// The span points into the constant table, so it stays valid for the whole run, even after the
// preset it was asked from is gone.
std::span<const LayoutCell> LayoutPreset::cells() const {
    const Definition& d = definitionOf(*this);
    return std::span(d.cells).first(d.count);
}

std::span<const std::string_view> LayoutPreset::logNames() const {
    const Definition& d = definitionOf(*this);
    return std::span(d.logNames).first(d.count);
}

std::span<const std::string_view> LayoutPreset::jaNames() const {
    const Definition& d = definitionOf(*this);
    return std::span(d.jaNames).first(d.count);
}

// Both edges are rounded first and the size is their difference; rounding sizes instead would
// leave a strip uncovered. With threeColumns in an area 1000 wide the edges fall at 0, 333, 666
// and 1000, giving widths 333, 333 and 334. The last cell takes the remainder because edge()
// returns the full extent for a fraction of 1.
std::vector<Rect> LayoutPreset::frames(const Rect& area) const {
    std::vector<Rect> result;
    for (const LayoutCell& cell : cells()) {
        // Only the offset is rounded, not the sum, so a fractional area origin carries over to
        // every slot unchanged.
        const double x = area.x + edge(cell.left, area.width);
        const double y = area.y + edge(cell.top, area.height);
        result.push_back(
            Rect{x, y, area.x + edge(cell.right, area.width) - x, area.y + edge(cell.bottom, area.height) - y});
    }
    return result;
}

}  // namespace pivora
