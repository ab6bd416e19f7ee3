// Reading the point text of the user defaults.
#include "settings/point_text.h"

#include <charconv>
#include <cmath>

namespace pivora {
namespace {

// Parses a point by eating a string view from the front: each helper skips blanks, then removes
// what it matched, so the order of calls in parsePointText() is the grammar and the first failure
// ends it.
void skipBlanks(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

bool expect(std::string_view& text, char c) {
    skipBlanks(text);
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

std::optional<double> number(std::string_view& text) {
    skipBlanks(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which the finiteness test turns away.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

}  // namespace

std::optional<Point> parsePointText(std::string_view text) {
    if (!expect(text, '{')) return std::nullopt;
    const std::optional<double> x = number(text);
    if (!x || !expect(text, ',')) return std::nullopt;
    const std::optional<double> y = number(text);
    if (!y || !expect(text, '}')) return std::nullopt;
    skipBlanks(text);
    // Anything but blanks after the closing brace fails, so "{1, 2}x" gives none.
    if (!text.empty()) return std::nullopt;
    return Point{*x, *y};
}

}  // namespace pivora
