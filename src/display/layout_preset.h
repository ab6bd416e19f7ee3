// The ten screen layouts: each divides a display's visible area into one to four slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "desktop/geometry.h"

namespace pivora {

class Log;

// A cell of a layout as fractions of the unit square, top = 0 at the top edge.
struct LayoutCell {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
};

class LayoutPreset {
public:
    // In the order of allCases(); the raw values are the case names.
    enum Kind : std::uint8_t {
        leftRight,
        topBottom,
        threeColumns,
        threeRows,
        grid2x2,
        oneThirdTwoThirds,
        twoThirdsOneThird,
        fullScreen,
        leftBigRightSplit,
        leftSplitRightBig,
    };

    constexpr LayoutPreset() = default;  // leftRight, the layout of a display without one
    constexpr LayoutPreset(Kind kind) : kind_(kind) {}

    static std::span<const LayoutPreset> allCases();

    // The preset whose raw value is exactly `raw` (letter case counts); none otherwise.
    static std::optional<LayoutPreset> fromRawValue(std::string_view raw);
    // The same, but an unknown text gives the default layout and a log line.
    static LayoutPreset fromRawValueOrDefault(std::string_view raw, Log& log);

    constexpr Kind kind() const { return kind_; }
    std::string_view rawValue() const;  // what the settings persist
    std::string_view title() const;     // the label of the settings window's picker
    std::span<const LayoutCell> cells() const;
    std::size_t cellCount() const { return cells().size(); }
    std::span<const std::string_view> logNames() const;  // one per cell
    std::span<const std::string_view> jaNames() const;   // one per cell

    // One rectangle per cell, in cell order. Inner edges are rounded down from the area's
    // origin and shared by neighbouring cells, so the slots tile the area without gaps,
    // overlaps or margins.
    std::vector<Rect> frames(const Rect& area) const;

    friend constexpr bool operator==(LayoutPreset, LayoutPreset) = default;

private:
    Kind kind_ = leftRight;
};

}  // namespace pivora
