// The slot area's arrangements.
#include "settings-window/slot_area_layout.h"

namespace pivora {

std::vector<SlotAreaLayout::Card> SlotAreaLayout::cards(LayoutPreset preset, double width) {
    using Style = SlotCard::Style;
    constexpr double across = acrossSpacing;
    constexpr double down = downSpacing;
    const double half = (width - across) / 2;
    const double third = (width - 2 * across) / 3;
    const double rest = width - across - third;  // beside a third
    const double stacked = (height - down) / 2;  // 155
    switch (preset.kind()) {
        case LayoutPreset::leftRight:
            return {{{0, 0, half, height}, Style::column}, {{half + across, 0, half, height}, Style::column}};
        case LayoutPreset::fullScreen: return {{{0, 0, width, height}, Style::column}};
        case LayoutPreset::topBottom:
            return {{{0, 0, width, stacked}, Style::row}, {{0, stacked + down, width, stacked}, Style::row}};
        case LayoutPreset::threeRows: {
            const double row = (height - 2 * down) / 3;  // 100
            return {{{0, 0, width, row}, Style::row},
                    {{0, row + down, width, row}, Style::row},
                    {{0, 2 * (row + down), width, row}, Style::row}};
        }
        case LayoutPreset::threeColumns:
            return {{{0, 0, third, height}, Style::compact},
                    {{third + across, 0, third, height}, Style::compact},
                    {{2 * (third + across), 0, third, height}, Style::compact}};
        case LayoutPreset::grid2x2:
            return {{{0, 0, half, stacked}, Style::compact},
                    {{half + across, 0, half, stacked}, Style::compact},
                    {{0, stacked + down, half, stacked}, Style::compact},
                    {{half + across, stacked + down, half, stacked}, Style::compact}};
        case LayoutPreset::oneThirdTwoThirds:
            return {{{0, 0, third, height}, Style::column}, {{third + across, 0, rest, height}, Style::column}};
        case LayoutPreset::twoThirdsOneThird:
            return {{{0, 0, rest, height}, Style::column}, {{rest + across, 0, third, height}, Style::column}};
        case LayoutPreset::leftBigRightSplit:
            return {{{0, 0, half, height}, Style::compact},
                    {{half + across, 0, half, stacked}, Style::compact},
                    {{half + across, stacked + down, half, stacked}, Style::compact}};
        case LayoutPreset::leftSplitRightBig:
            return {{{0, 0, half, stacked}, Style::compact},
                    {{0, stacked + down, half, stacked}, Style::compact},
                    {{half + across, 0, half, height}, Style::compact}};
    }
    return {};
}

}  // namespace pivora
