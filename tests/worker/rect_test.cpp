// Rectangle comparison within a tolerance, and the log text of a rectangle.
#include "worker/rect.h"

#include <gtest/gtest.h>

#include <limits>

namespace pivora {
namespace {

// Tables of rectangles are run through approxEqual and shortText, with the quiet NaN and infinity
// defined here as the special inputs. The comparison is checked at and just past its tolerance.
// The text is checked for ordinary values, for rounding direction and for values outside the
// signed 64-bit range.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ApproxEqual, ToleranceIsInclusiveInEachField) {
    const Rect base{100, 200, 800, 600};
    struct Case {
        const char* name;
        Rect other;
        bool equal;
    } const cases[] = {
        {"same", base, true},
        {"x off by exactly 3", {103, 200, 800, 600}, true},
        {"all off by exactly 3", {97, 203, 797, 603}, true},
        {"x off by 3.01", {103.01, 200, 800, 600}, false},
        {"y off by 3.01", {100, 196.99, 800, 600}, false},
        {"width off by 3.01", {100, 200, 803.01, 600}, false},
        {"height off by 3.01", {100, 200, 800, 596.99}, false},
        {"NaN x", {nan, 200, 800, 600}, false},
        {"NaN height", {100, 200, 800, nan}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With tolerance 3, an x of 97 or 103 against 100 still matches and 103.01 does not.
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(approxEqual(base, c.other, 3), c.equal);
        EXPECT_EQ(approxEqual(c.other, base, 3), c.equal);
    }
}

TEST(ApproxEqual, RectangleWithNaNEqualsNotEvenItself) {
    // NaN minus NaN is NaN, which is within no tolerance, so identical fields do not help.
    const Rect broken{nan, 0, 10, 10};
    EXPECT_FALSE(approxEqual(broken, broken, 3));
}

// Truncation turns -3.7 into -3, where rounding down would give -4, and -0.5 into 0 without a
// minus sign.
TEST(ShortText, TruncatesEachValueTowardsZero) {
    struct Case {
        Rect rect;
        const char* text;
    } const cases[] = {
        {{10.9, -3.7, 800.5, 600}, "(10,-3 800x600)"},
        {{0, 25, 1440, 875}, "(0,25 1440x875)"},
        {{-0.5, -1.999, 0.2, 59.99}, "(0,-1 0x59)"},
        {{-2560, -1440, 2560, 1440}, "(-2560,-1440 2560x1440)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortText(c.rect), c.text);
    }
}

// A finite value too large for the integer, such as 1e300, also reads as inf, while -2^63 is the
// lowest value that fits and keeps its digits.
TEST(ShortText, ValuesNoIntegerHoldsGetWords) {
    struct Case {
        Rect rect;
        const char* text;
    } const cases[] = {
        {{nan, 0, 10, 10}, "(nan,0 10x10)"},
        {{inf, -inf, 10, 10}, "(inf,-inf 10x10)"},
        {{1e300, -1e300, 10, 10}, "(inf,-inf 10x10)"},
        // The largest double below 2^63 still fits; 2^63 itself does not.
        {{9223372036854774784.0, 9223372036854775808.0, -9223372036854775808.0, 0},
         "(9223372036854774784,inf -9223372036854775808x0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortText(c.rect), c.text);
    }
}

}  // namespace
}  // namespace pivora
