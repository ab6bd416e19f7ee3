// Labels of the windows offered for a restore candidate.
#include "persistence/restore_option_label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "log/utf8_text.h"

namespace pivora {

namespace {

// Where each code point of well-formed UTF-8 text starts, and the text's end last.
std::vector<std::size_t> codePointStarts(std::string_view text) {
    // Continuation bytes have the form 10xxxxxx and are skipped. The bytes C3 A9 21 give 0, 2 and
    // 3, the last being the end. Thus code point k runs from starts[k] to starts[k + 1], and empty
    // text gives just 0.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// Expects exactly one well-formed, non-empty sequence, which shownTitle ensures by running
// validUtf8 first.
char32_t decode(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For E3 80 80 the lead gives 3, and two steps of six bits make 0x3000.
    char32_t value = lead & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) value = (value << 6) | (sequence[i] & 0x3F);
    return value;
}

// Unicode's White_Space characters: the space separators, line and paragraph separators,
// tab, the line breaks and NEL.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string shownTitle(std::string_view raw) {
    const std::string text = validUtf8(raw);
    const std::vector<std::size_t> starts = codePointStarts(text);
    const auto at = [&](std::size_t k) {
        return decode(std::string_view(text).substr(starts[k], starts[k + 1] - starts[k]));
    };
    // Both trimming loops stop when first meets last, so a title of white space alone becomes
    // empty and make() leaves out its dash.
    std::size_t first = 0;
    std::size_t last = starts.size() - 1;  // one past the last code point kept
    while (first < last && isWhiteSpace(at(first))) ++first;
    while (last > first && isWhiteSpace(at(last - 1))) --last;
    if (last - first <= RestoreOptionLabel::maxTitleCharacters)
        return text.substr(starts[first], starts[last] - starts[first]);
    // One place is kept for the ellipsis. With 2 leading spaces and 70 characters after them,
    // first is 2 and cut is 61, which keeps 59 characters.
    const std::size_t cut = first + RestoreOptionLabel::maxTitleCharacters - 1;
    return text.substr(starts[first], starts[cut] - starts[first]) + "…";
}

std::string wholePoints(double value) {
    // The largest double has 309 digits before the point, so with a sign and the terminator it
    // still fits.
    char text[400];
    // Adding 0.0 turns a truncated -0.0 into 0.
    std::snprintf(text, sizeof text, "%.0f", std::trunc(value) + 0.0);
    return text;
}

}  // namespace

std::string RestoreOptionLabel::make(std::string_view appName, std::string_view title, Size size) {
    std::string label(appName);
    const std::string shown = shownTitle(title);
    if (!shown.empty()) label += " — " + shown;
    return label + "（" + wholePoints(size.width) + "×" + wholePoints(size.height) + "）";
}

std::vector<std::string> RestoreOptionLabel::distinct(const std::vector<std::string>& labels) {
    // Counted in full beforehand, because the first of several equals is numbered too: A, B, A
    // becomes "A ・1", "B", "A ・2".
    std::map<std::string, std::size_t> occurrences;
    for (const std::string& label : labels) ++occurrences[label];
    std::map<std::string, std::size_t> seen;
    std::vector<std::string> result;
    for (const std::string& label : labels) {
        if (occurrences[label] == 1) result.push_back(label);
        else result.push_back(label + " ・" + std::to_string(++seen[label]));
    }
    return result;
}

std::vector<std::string> RestoreOptionLabel::distinct(const std::vector<std::string>& labels,
                                                      const std::vector<Point>& places,
                                                      const std::vector<std::optional<std::size_t>>& depths) {
    std::map<std::string, std::size_t> occurrences;
    for (const std::string& label : labels) ++occurrences[label];
    std::vector<std::string> placed;
    std::map<std::string, std::vector<std::size_t>> atOnePlace;  // by label and place
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // A label without a matching place stays as it is; if it still has equals, the final
        // distinct() numbers them.
        if (occurrences[labels[i]] == 1 || i >= places.size()) {
            placed.push_back(labels[i]);
            continue;
        }
        placed.push_back(labels[i] + " ・位置 (" + wholePoints(places[i].x) + ", " + wholePoints(places[i].y) + ")");
        // Grouped by the finished text, so places that differ only in the dropped fraction, such
        // as x = 10.2 and 10.9, count as one.
        atOnePlace[placed.back()].push_back(i);
    }
    // Equals at one place say which lies in front, where the stacking tells it for each.
    for (auto& [label, indices] : atOnePlace) {
        const auto known = [&depths](std::size_t i) { return i < depths.size() && depths[i]; };
        // One unknown depth leaves the whole group to plain numbering, since a rank among only
        // some of them would mislead.
        if (indices.size() < 2 || !std::all_of(indices.begin(), indices.end(), known)) continue;
        // Only the indices are sorted, so the labels keep their order. Depths 7, 2, 5 mark the
        // second label as front, the third as 2番目 and the first as 3番目.
        std::sort(indices.begin(), indices.end(),
                  [&depths](std::size_t a, std::size_t b) { return *depths[a] < *depths[b]; });
        for (std::size_t rank = 0; rank < indices.size(); ++rank)
            placed[indices[rank]] += rank == 0 ? " ・いちばん手前" : " ・手前から" + std::to_string(rank + 1) + "番目";
    }
    // Numbers whatever is still equal, such as windows at one place with unknown depths.
    return distinct(placed);
}

}  // namespace pivora
