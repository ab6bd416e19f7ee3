// The start time and the exited state read out of a /proc/PID/stat line.
#include "desktop/linux/proc_stat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pivora {
namespace {

// Feeds hand-written stat lines to the two parsers and compares the start ticks or the exited
// state they return. The process name may itself hold blanks, parentheses and digits, so both
// tables include names that would mislead a parser splitting from the start.
TEST(ProcStat, StartTicksAreField22CountedAfterTheLastParenthesis) {
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::uint64_t> ticks;
    };
    // The state letter is field 3, so 1 to 18 fill fields 4 to 21 and 987654 is field 22.
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 19 20\n";
    const Case cases[] = {
        {"plain name", "42 (bash)" + tail, 987654},
        {"name with blanks and parentheses", "42 (a) b (c) d)" + tail, 987654},
        {"name that looks like fields", "42 (1 2 3 4 5)" + tail, 987654},
        {"no parenthesis", "42 bash S 1 2", std::nullopt},
        {"too few fields", "42 (bash) S 1 2 3", std::nullopt},
        {"not a number", "42 (bash) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x9 19", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseStartTicks(c.line), c.ticks);
    }
}

TEST(ProcStat, AZombieOrAProcessBeingReapedHasExited) {
    // This tail leaves out the state letter, which each case supplies; the Z inside "(a) Z (b)"
    // belongs to the name.
    const std::string tail = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 19 20\n";
    const struct {
        const char* name;
        std::string line;
        bool exited;
    } cases[] = {
        {"sleeping", "42 (sleep)  S" + tail, false}, {"running", "42 (a) Z (b) R" + tail, false},
        {"zombie", "42 (sleep) Z" + tail, true},     {"being reaped", "42 (sleep) X" + tail, true},
        {"no state", "42 (sleep)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statSaysExited(c.line), c.exited);
    }
}

}  // namespace
}  // namespace pivora
