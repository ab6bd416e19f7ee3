// The texts the confirmation window shows for the open windows offered for a candidate.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/geometry.h"

namespace pivora {

class RestoreOptionLabel {
public:
    static constexpr std::size_t maxTitleCharacters = 60;

    RestoreOptionLabel() = delete;

    // "<app> — <title>（<width>×<height>）": the title trimmed of white space, cut to 59
    // characters and "…" when longer than 60 and left out with its dash when empty; the
    // size in whole points, the fraction dropped. Characters are code points; ill-formed
    // UTF-8 in the title shows as U+FFFD.
    static std::string make(std::string_view appName, std::string_view title, Size size);

    // The labels in order, each that occurs more than once followed by " ・" and its
    // running number among its equals, from 1.
    static std::vector<std::string> distinct(const std::vector<std::string>& labels);
    // The same, where each label that occurs more than once is first followed by " ・位置 "
    // and where its window stands, "(x, y)" of its top-left corner in whole points. Equals
    // that stand at one place then say their order from the front, " ・いちばん手前" and
    // " ・手前から<n>番目", where `depths` (each window's place in the stacking, front first)
    // tells it for all of them, and are numbered as above otherwise.
    static std::vector<std::string> distinct(const std::vector<std::string>& labels, const std::vector<Point>& places,
                                             const std::vector<std::optional<std::size_t>>& depths = {});
};

}  // namespace pivora
