// The saved palette position's text form.
#include "settings/point_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace pivora {
namespace {

TEST(PointTextTest, ReadsBracedPairsAndRejectsEverythingElse) {
    EXPECT_EQ(parsePointText("{120, 40}"), (Point{120, 40}));
    // Spaces may stand around the braces and the numbers, and a number may have a sign, a fraction
    // or an exponent: 2e2 reads as 200.
    EXPECT_EQ(parsePointText(" { -3.5 ,2e2 } "), (Point{-3.5, 200}));
    // nan and inf are refused although strtod would take them.
    for (const char* bad :
         {"", "{}", "{120}", "{120, 40", "120, 40", "{120, 40} x", "{a, b}", "{nan, 1}", "{inf, 1}", "{1,, 2}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parsePointText(bad));
    }
}

}  // namespace
}  // namespace pivora
