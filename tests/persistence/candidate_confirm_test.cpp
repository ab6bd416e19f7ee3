// The user's picks of open windows for restore candidates, tested again against the desktop
// as it is at the confirmation.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "environment_scene.h"
#include "persistence/candidate_matcher.h"

namespace pivora {
namespace {

using App = RestoreEnvironment::App;
// Builds a simulated desktop with one Notes window and an option that describes it, then changes
// one side and asks the matcher whether the option still stands. revalidate judges a single option
// and returns a reason for refusal or nothing; confirm applies to a whole set of picks, splits
// them into accepted and refused rows, and adds checks that need the row or the other picks. The
// scene stands for the desktop at confirmation, the option for what was listed earlier, so a test
// fails an option by letting the two drift apart.
constexpr std::int32_t pid = EnvironmentScene::pid;
constexpr std::uint32_t number = 40;
const std::string notesID = "org.example.Notes";
const std::string display = "display-A";
// Start times are compared finely. Doubles of this size lie about 0.24 microseconds apart, so the
// microsecond added in the table below gives a truly different value.
constexpr double launched = 1'700'000'000.125;

// One Notes window, offered as the listing saw it.
EnvironmentScene scene() {
    EnvironmentScene scene;
    scene.activeDisplays = {display};
    scene.app(pid, App{notesID, launched, std::nullopt});
    scene.window(pid, number);
    return scene;
}

// Must agree with scene() in pid, application, start time, window number and frame, or the
// unchanged row would be refused. Each call draws a new id, so two options for the same window can
// be told apart.
CandidateOption offered() {
    return {Uuid::generate(),
            pid,
            notesID,
            {launched, std::nullopt},
            number,
            EnvironmentScene::frame,
            Element::forWindow(pid, number),
            "Draft"};
}

TEST(CandidateConfirmTest, AnOptionStandsOnlyWhileItIsTheSameFreeWindowOfTheSameProcess) {
    // Each row changes the scene, the option or the registered list, and only that. An empty
    // reason means the option must still stand.
    struct Case {
        const char* name;
        std::function<void(EnvironmentScene&, CandidateOption&, std::vector<Element>&)> change;
        std::optional<std::string> reason;
    };
    // Together with the next rectangle this marks the tolerance: a shift of 3 is accepted and one
    // of 4 is refused.
    const Rect moved{EnvironmentScene::frame.x + 4, EnvironmentScene::frame.y, EnvironmentScene::frame.width,
                     EnvironmentScene::frame.height};
    const Rect nudged{EnvironmentScene::frame.x + 3, EnvironmentScene::frame.y, EnvironmentScene::frame.width,
                      EnvironmentScene::frame.height};
    const std::vector<Case> cases{
        {"unchanged", [](auto&, auto&, auto&) {}, std::nullopt},
        {"moved by 3 points", [&](EnvironmentScene& s, auto&, auto&) { s.ax[0].frame = nudged; }, std::nullopt},
        {"application quit", [](EnvironmentScene& s, auto&, auto&) { s.app(pid, std::nullopt); }, "app quit"},
        {"another application on the pid",
         [](EnvironmentScene& s, auto&, auto&) {
             s.app(pid, App{"org.example.Mail", launched, std::nullopt});
         },
         "process changed"},
        {"started again a microsecond later",
         [](EnvironmentScene& s, auto&, auto&) {
             s.app(pid, App{notesID, launched + 0.000001, std::nullopt});
         },
         "process changed"},
        {"the same start from the kernel's clock",
         [](EnvironmentScene& s, auto&, auto&) {
             // The start time has the same value but sits in the other of the two fields. Times
             // from different clocks do not match, even when the numbers are equal.
             s.app(pid, App{notesID, std::nullopt, launched});
         },
         "process changed"},
        {"window closed", [](EnvironmentScene& s, auto&, auto&) { s.closed(number); }, "window closed"},
        {"now a dialog", [](EnvironmentScene& s, auto&, auto&) { s.ax[0].isStandard = false; },
         "not a standard window"},
        {"frame unreadable", [](EnvironmentScene& s, auto&, auto&) { s.ax[0].frame.reset(); },
         "window moved or resized"},
        {"moved by 4 points", [&](EnvironmentScene& s, auto&, auto&) { s.ax[0].frame = moved; },
         "window moved or resized"},
        {"window number gone from the server's list", [](EnvironmentScene& s, auto&, auto&) { s.cg.clear(); },
         "window changed"},
        {"window number owned by another process", [](EnvironmentScene& s, auto&, auto&) { s.cg[0].pid = pid + 1; },
         "window changed"},
        {"no window number: the server's list is not asked",
         [](EnvironmentScene& s, CandidateOption& o, auto&) {
             // With the list emptied but the number kept, the option is refused as changed, as a
             // row above shows. Dropping the number too makes it stand.
             s.cg.clear();
             o.windowID.reset();
         },
         std::nullopt},
        {"registered meanwhile",
         [](auto&, auto&, std::vector<Element>& r) { r.push_back(Element::forWindow(pid, number)); },
         "already registered"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EnvironmentScene facts = scene();
        CandidateOption option = offered();
        // Another window of the same process is registered from the start, so a match on the pid
        // alone would wrongly refuse the unchanged option.
        std::vector<Element> registered{Element::forWindow(pid, number + 1)};
        each.change(facts, option, registered);
        EXPECT_EQ(CandidateMatcher::revalidate(option, facts.env(), registered), each.reason);
    }
}

TEST(CandidateConfirmTest, PicksAreTakenByGroupAndIndexAndEachRefusalGivesItsFirstReason) {
    EnvironmentScene facts = scene();
    facts.window(pid, number + 1, EnvironmentScene::ownFrame(2));
    const CandidateOption first = offered();
    CandidateOption second = offered();
    second.windowID = number + 1;
    second.element = Element::forWindow(pid, number + 1);
    // The frame has to follow the window number and element; with the first window's frame left
    // in, this option would count as moved.
    second.frame = EnvironmentScene::ownFrame(2);
    CandidateOption closed = offered();
    // Number and frame still match the open window 40. Only the element points to window 99, which
    // the scene does not have, and that alone gives the refusal.
    closed.element = Element::forWindow(pid, 99);
    const CandidateMatcher::Options options{{first.id, first}, {second.id, second}, {closed.id, closed}};

    const CandidateRowKey laterGroup{display, 0, 1, 0};
    const CandidateRowKey secondRow{display, 0, 0, 1};
    const CandidateRowKey firstRow{display, 0, 0, 0};
    const CandidateRowKey closedRow{display, 1, 2, 0};
    // Listed out of order on purpose: laterGroup comes first here but must come second among the
    // accepted. firstRow holds a fresh id that is in none of the options.
    const CandidateMatcher::Picks picks{
        {laterGroup, second.id}, {secondRow, first.id}, {firstRow, Uuid::generate()}, {closedRow, closed.id}};
    const CandidateMatcher::Confirmation result = CandidateMatcher::confirm(picks, options, facts.env(), {});

    // Asserted, not expected, because the lines below index into the list.
    ASSERT_EQ(result.accepted.size(), 2u);
    EXPECT_EQ(result.accepted[0].row, secondRow);
    EXPECT_EQ(result.accepted[0].option.id, first.id);
    EXPECT_EQ(result.accepted[1].row, laterGroup);
    EXPECT_EQ(result.accepted[1].option.id, second.id);
    // The whole list is compared, so the order of the refusals counts too: firstRow before
    // closedRow.
    EXPECT_EQ(result.refused,
              (std::vector<CandidateMatcher::Refused>{{firstRow, "unknown selection"}, {closedRow, "window closed"}}));
}

TEST(CandidateConfirmTest, OneWindowPickedInTwoRowsAndARowOfAnInactiveDisplayAreRefused) {
    const EnvironmentScene facts = scene();
    const CandidateOption option = offered();
    const CandidateMatcher::Options options{{option.id, option}};
    const CandidateRowKey a{display, 0, 0, 0};
    const CandidateRowKey b{display, 0, 0, 1};
    const CandidateRowKey off{"display-B", 0, 1, 0};

    const CandidateMatcher::Confirmation twice =
        CandidateMatcher::confirm({{a, option.id}, {b, option.id}}, options, facts.env(), {});
    EXPECT_TRUE(twice.accepted.empty());
    // Neither row wins: the matcher cannot know which was meant, so both are refused and the
    // window goes to no one.
    EXPECT_EQ(twice.refused, (std::vector<CandidateMatcher::Refused>{{a, "same window chosen twice"},
                                                                     {b, "same window chosen twice"}}));

    // The same option as before, picked once and still valid by itself, so the refusal can only
    // come from the row's display, which is not among the scene's active ones.
    const CandidateMatcher::Confirmation inactive =
        CandidateMatcher::confirm({{off, option.id}}, options, facts.env(), {});
    EXPECT_EQ(inactive.refused, (std::vector<CandidateMatcher::Refused>{{off, "display not connected/on"}}));
}

}  // namespace
}  // namespace pivora
