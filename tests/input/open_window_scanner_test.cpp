// The open-window scanner on the simulated desktop: where a window is uncovered, what it
// gathers about a stack of one application's windows for the stack-front check, and the
// counts of accessibility identifiers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "persistence/registration_matcher.h"
#include "scanner_desk.h"

namespace pivora {
namespace {

using namespace scanner_desk;

class OpenWindowScannerTest : public ::testing::Test, protected Desk {};

TEST_F(OpenWindowScannerTest, UncoveredPointIsTheFirstSampleWhereTheWindowIsOnTop) {
    const std::uint32_t window = add(mail, {.frame = frame});
    EXPECT_EQ(scanner.uncoveredPoint(window, frame), sample(frame, 0.5, 0.02));

    // Covered but for its bottom strip: the five samples at the top and the five in the
    // middle are covered, the first at the bottom is not.
    add(files, {.frame = {100, 50, 800, 560}});
    EXPECT_EQ(scanner.uncoveredPoint(window, frame), sample(frame, 0.5, 0.98));

    add(files, {.frame = {0, 600, 1000, 100}});
    EXPECT_EQ(scanner.uncoveredPoint(window, frame), std::nullopt) << "covered everywhere";
}

TEST_F(OpenWindowScannerTest, SamplesAreTriedRowByRowFromTheMiddleOfEachRow) {
    const struct {
        const char* name;
        Rect cover;  // another application's window in front
        Point first;
    } cases[] = {
        // The top row covered: the middle row comes before the upper quarter.
        {"TopRowCovered", {100, 50, 800, 120}, sample(frame, 0.5, 0.5)},
        // The middle and the left tenth covered: the right tenth comes before the quarters.
        {"MiddleAndLeftCovered", {100, 50, 460, 600}, sample(frame, 0.9, 0.02)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        const std::uint32_t window = desk.add(mail, {.frame = frame});
        desk.add(files, {.frame = c.cover});
        EXPECT_EQ(desk.scanner.uncoveredPoint(window, frame), c.first);
    }
}

TEST_F(OpenWindowScannerTest, WhatCoversAndWhatDoesNot) {
    const struct {
        const char* name;
        SimWindowSpec cover;
        bool panel;
        bool covered;
    } cases[] = {
        {"NormalWindow", {.frame = frame}, false, true},
        // Windows of every layer cover: docks, panels above, our own settings window.
        {"Dock", {.frame = frame, .layer = WindowLayer::dock}, false, true},
        {"FullyTransparent", {.frame = frame, .alpha = 0.0}, false, false},
        {"TranslucentStillCovers", {.frame = frame, .alpha = 0.3}, false, true},
        {"OurClickThroughPanel", {.frame = frame, .layer = WindowLayer::above}, true, false},
        {"Minimised", {.frame = frame, .minimized = true}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        const std::uint32_t window = desk.add(mail, {.frame = frame});
        const std::uint32_t cover = desk.add(files, c.cover);
        if (c.panel) desk.panels.insert(cover);
        EXPECT_EQ(desk.scanner.uncoveredPoint(window, frame).has_value(), !c.covered);
    }
}

TEST_F(OpenWindowScannerTest, NoUncoveredPointWithoutRoomOrList) {
    const std::uint32_t window = add(mail, {.frame = frame});
    EXPECT_EQ(scanner.uncoveredPoint(window, {100, 50, 48, 600}), std::nullopt) << "the inset leaves nothing";
    EXPECT_EQ(scanner.uncoveredPoint(window, {100, 50, 800, 48}), std::nullopt);
    EXPECT_TRUE(scanner.uncoveredPoint(window, {100, 50, 49, 49}).has_value());
    desktop.setWindowListAvailable(false);
    EXPECT_EQ(scanner.uncoveredPoint(window, frame), std::nullopt);
}

TEST_F(OpenWindowScannerTest, StackFrontFactsOfAStackAtOneFrame) {
    add(files, {.frame = frame});  // another application's window, behind Mail's
    const std::uint32_t back = add(mail, {.frame = frame});
    const std::uint32_t middle = add(mail, {.frame = {102, 48, 800, 600}});
    const std::uint32_t minimized = add(mail, {.frame = frame, .minimized = true});
    const std::uint32_t front = add(mail, {.frame = frame});
    add(mail, {.frame = {1000, 50, 400, 300}});
    desktop.activate(front);  // its main window

    const StackFrontFacts facts = scanner.stackFrontFacts(mail, frame);
    const std::vector<CGWindowFact> stack{
        {front, mail, frame}, {middle, mail, {102, 48, 800, 600}}, {back, mail, frame}};
    EXPECT_EQ(facts.stackBefore, stack);
    EXPECT_EQ(facts.stackAfter, stack);
    const std::vector<std::optional<Element>> hits{element(front), element(front)};
    EXPECT_EQ(facts.hits, hits);
    EXPECT_EQ(facts.hitPIDs, (std::vector<std::optional<std::int32_t>>{mail, mail}));
    // Every accessibility window at the frame, the minimised one too.
    const std::vector<AXWindowFact> atFrame{{element(front), frame, true, false},
                                            {element(minimized), frame, false, true},
                                            {element(middle), Rect{102, 48, 800, 600}, true, false},
                                            {element(back), frame, true, false}};
    EXPECT_EQ(facts.axAtFrame, atFrame);
    EXPECT_EQ(facts.main, element(front));
    EXPECT_EQ(facts.startBefore, mailStart);
    EXPECT_EQ(facts.startAfter, mailStart);

    EXPECT_EQ(
        RegistrationMatcher::decideStackFront(mail, facts, [](const Element& a, const Element& b) { return a == b; }),
        StackFrontCheck::provenFront(front, element(front), "hit-test at 2 points; main window agrees"));
}

TEST_F(OpenWindowScannerTest, HitsOnlyOnTheUncoveredHalves) {
    const struct {
        const char* name;
        std::optional<Rect> cover;  // another application's window in front
        Rect stack;
        std::size_t hits;
    } cases[] = {
        {"BothHalves", std::nullopt, frame, 2},
        {"LeftHalfCovered", Rect{100, 50, 400, 600}, frame, 1},
        {"AllCovered", frame, frame, 0},
        // Each half of a 90-point window is 45 points wide: the inset leaves nothing.
        {"TooNarrow", std::nullopt, Rect{100, 50, 90, 600}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.add(mail, {.frame = c.stack});
        const std::uint32_t front = desk.add(mail, {.frame = c.stack});
        if (c.cover) desk.add(files, {.frame = *c.cover});
        const StackFrontFacts facts = desk.scanner.stackFrontFacts(mail, c.stack);
        EXPECT_EQ(facts.hits, std::vector<std::optional<Element>>(c.hits, desk.element(front)));
        EXPECT_EQ(facts.hitPIDs, std::vector<std::optional<std::int32_t>>(c.hits, mail));
    }
}

TEST_F(OpenWindowScannerTest, AHitOnAPartOfAWindowAnswersWithItsWindow) {
    const std::uint32_t window = add(mail, {.frame = frame});
    const Element part = element(window);
    desktop.overrideRead(part, Attribute::role, std::string("AXGroup"));
    // Without a window to name, the hit failed.
    StackFrontFacts facts = scanner.stackFrontFacts(mail, frame);
    EXPECT_EQ(facts.hits, (std::vector<std::optional<Element>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(facts.hitPIDs, (std::vector<std::optional<std::int32_t>>{std::nullopt, std::nullopt}));

    const std::uint32_t owner = add(mail, {.frame = {1000, 50, 400, 300}});
    desktop.overrideRead(part, Attribute::window, element(owner));
    facts = scanner.stackFrontFacts(mail, frame);
    EXPECT_EQ(facts.hits, (std::vector<std::optional<Element>>{element(owner), element(owner)}));
}

TEST_F(OpenWindowScannerTest, StackFrontFactsOfAnApplicationWithoutWindowsThere) {
    add(mail, {.frame = {1000, 50, 400, 300}});
    const StackFrontFacts facts = scanner.stackFrontFacts(mail, frame);
    EXPECT_TRUE(facts.stackBefore.empty());
    EXPECT_TRUE(facts.hits.empty()) << "no front window, no hit test";
    EXPECT_TRUE(facts.axAtFrame.empty());
    EXPECT_EQ(facts.main, std::nullopt);
    EXPECT_EQ(facts.startBefore, mailStart);
}

TEST_F(OpenWindowScannerTest, IdentifierCountsOfTheRegistrableWindows) {
    const auto withIdentifier = [this](std::optional<std::string> identifier, SimWindowSpec spec = {}) {
        const std::uint32_t number = add(mail, std::move(spec));
        if (identifier) desktop.overrideRead(element(number), Attribute::identifier, *identifier);
        return number;
    };
    withIdentifier("a");
    withIdentifier("a");
    withIdentifier("");
    withIdentifier(std::nullopt);  // the read fails
    const std::uint32_t notText = withIdentifier(std::nullopt);
    desktop.overrideRead(element(notText), Attribute::identifier, true);
    // Not registrable: left out, identifiers and all.
    withIdentifier("b", {.subrole = "AXDialog"});
    withIdentifier("a", {.minimized = true});

    EXPECT_EQ(scanner.identifierCounts(mail), (OpenWindowScanner::IdentifierCounts{5, 2, 3, 2}));
    EXPECT_EQ(scanner.identifierCounts(files), (OpenWindowScanner::IdentifierCounts{}));
    EXPECT_EQ(scanner.identifierCounts(999), (OpenWindowScanner::IdentifierCounts{})) << "no such process";
}

}  // namespace
}  // namespace pivora
