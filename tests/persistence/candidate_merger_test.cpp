// Merging a launch's lost windows into the restore candidates, and where a confirmed
// candidate goes among the windows its slot holds now.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "persistence/candidate_merger.h"
#include "persistence/candidate_order.h"

namespace pivora {
namespace {

constexpr double now = 1800000000;
constexpr double earlier = now - 86400;

SavedWindow window(const std::string& bundleID, std::uint32_t windowID) {
    return {bundleID, std::int32_t(windowID) + 100, 1700000000.5, windowID};
}
const SavedWindow mail = window("org.example.Mail", 1);
const SavedWindow notes = window("org.example.Notes", 2);
const SavedWindow files = window("org.example.Files", 3);

SkeletonEntry anchorOf(const SavedWindow& saved, std::optional<bool> wasCurrent = false) {
    return {saved.bundleID, saved, wasCurrent, std::nullopt};
}
SkeletonEntry lostAt(double time, const SavedWindow& saved, std::optional<bool> wasCurrent = false) {
    return {saved.bundleID, std::nullopt, wasCurrent, time};
}
CandidateSlot group(std::vector<SkeletonEntry> entries, int slot = 0) {
    CandidateSlot result{"main", slot, {}, std::move(entries), std::nullopt};
    result.syncBundleIDs();
    return result;
}
SkeletonDraft::Item kept(const SavedWindow& saved, bool wasCurrent = false) { return {saved, false, wasCurrent}; }
SkeletonDraft::Item lost(const SavedWindow& saved, bool wasCurrent = false) { return {saved, true, wasCurrent}; }
SkeletonDraft draft(std::vector<SkeletonDraft::Item> items, int slot = 0) { return {"main", slot, std::move(items)}; }

// The first launch that lost Notes from a slot of Mail and Notes.
const RestoreCandidates firstLoss{1, earlier, {group({anchorOf(mail), lostAt(earlier, notes, true)})}};

TEST(CandidateMergerTest, MergesTheLostItemsOfALaunch) {
    SavedWindow mailGoneNow = mail;  // the plan noted it gone and kept for later
    mailGoneNow.goneAt = now - 5;
    mailGoneNow.keptBecause = "same-frame stack";
    const CandidateSlot older{"side", 1, {"org.example.Mail"}, std::nullopt, std::nullopt};
    const CandidateSlot olderDated{"side", 1, {"org.example.Mail"}, std::nullopt, earlier};

    const struct {
        const char* name;
        std::optional<RestoreCandidates> existing;
        std::vector<SkeletonDraft> drafts;
        std::optional<RestoreCandidates> expected;
    } cases[] = {
        {"FirstLossMakesAGroupOfTheWholeSlot",
         std::nullopt,
         {draft({kept(mail), lost(notes, true)})},
         RestoreCandidates{1, now, {group({anchorOf(mail), lostAt(now, notes, true)})}}},
        {"DraftThatLostNothingMakesNoGroup", std::nullopt, {draft({kept(mail)})}, std::nullopt},
        {"NothingLostKeepsTheDocumentAsItIs", firstLoss, {draft({kept(mail)}, 2)}, firstLoss},
        {"AnotherLaunchLosingInTheSameSlotAddsAGroup",
         firstLoss,
         {draft({kept(notes), lost(files)})},
         RestoreCandidates{1, now, {firstLoss.slots[0], group({anchorOf(notes), lostAt(now, files)})}}},
        // The anchor's record gained notes since; it still names the same window.
        {"LostAnchorBecomesACandidateAgainAndNoSecondOne",
         firstLoss,
         {draft({lost(mailGoneNow, true), kept(files)})},
         RestoreCandidates{1, now, {group({lostAt(now, mail, false), lostAt(earlier, notes, true)})}}},
        {"OtherLostItemsOfThatDraftStillMakeAGroup",
         firstLoss,
         {draft({lost(mail), lost(files)}, 1)},
         RestoreCandidates{
             1, now, {group({lostAt(now, mail), lostAt(earlier, notes, true)}), group({lostAt(now, files)}, 1)}}},
        {"OlderFormGroupTakesTheDocumentTime",
         RestoreCandidates{1, earlier, {older}},
         {},
         RestoreCandidates{1, earlier, {olderDated}}},
        {"OlderFormGroupKeepsItsTimeAsTheDocumentMoves",
         RestoreCandidates{1, earlier, {older}},
         {draft({lost(files)})},
         RestoreCandidates{1, now, {olderDated, group({lostAt(now, files)})}}},
        {"ClockBehindTheDocumentKeepsItsTime",
         RestoreCandidates{1, now + 100, {olderDated}},
         {draft({lost(files)})},
         RestoreCandidates{1, now + 100, {olderDated, group({lostAt(now, files)})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CandidateMerger::merge(c.existing, c.drafts, now), c.expected);
    }
}

TEST(CandidateMergerTest, AnotherWindowOfTheSameProcessIsNoAnchor) {
    SavedWindow otherWindow = mail;
    otherWindow.windowID = 99;
    const std::optional<RestoreCandidates> merged =
        CandidateMerger::merge(firstLoss, {draft({lost(otherWindow)})}, now);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->slots[0], firstLoss.slots[0]);
    EXPECT_EQ(merged->slots.size(), 2u);
}

// A lost window's class goes with its candidate, whether it is lost for the first time or
// was an anchor lost since.
TEST(CandidateMergerTest, TheClassOfALostWindowGoesWithItsCandidate) {
    SavedWindow compose = mail;
    compose.windowClass = "Mailcompose";
    SavedWindow viewer = notes;
    viewer.windowClass = "Notesviewer";
    const RestoreCandidates earlierLoss{1, earlier, {group({anchorOf(compose), lostAt(earlier, notes)})}};

    const std::optional<RestoreCandidates> first = CandidateMerger::merge(std::nullopt, {draft({lost(viewer)})}, now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->slots[0].entries->at(0).windowClass, "Notesviewer");
    const std::optional<RestoreCandidates> again = CandidateMerger::merge(earlierLoss, {draft({lost(compose)})}, now);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->slots[0].entries->at(0).windowClass, "Mailcompose");
    EXPECT_EQ(again->slots[0].application(0).windowClass, "Mailcompose");
}

// ---- Insertion index ----

LiveToken token(const SavedWindow& saved) { return {saved, std::nullopt}; }
LiveToken placed(std::size_t groupIndex, std::size_t entry) {
    return {std::nullopt, LiveToken::batchOf(groupIndex, entry)};
}
const LiveToken stranger{};  // a window the entries know nothing of

TEST(CandidateOrderTest, InsertionIndexFromTheNeighbours) {
    using Entries = std::optional<std::vector<SkeletonEntry>>;
    const SavedWindow terminal = window("org.example.Terminal", 4);
    const Entries between{{anchorOf(mail), lostAt(now, notes), anchorOf(files)}};
    SavedWindow mailNoted = mail;
    mailNoted.goneAt = earlier;

    const struct {
        const char* name;
        Entries entries;
        std::size_t target;
        std::vector<LiveToken> live;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"BetweenAnchorsAtTwoAndThree", between, 1, {stranger, stranger, token(mail), token(files)}, 3},
        {"BetweenAnchorsInTheOtherOrder", between, 1, {stranger, stranger, token(files), token(mail)}, std::nullopt},
        {"OnlyThePredecessorFound", between, 1, {token(mail), stranger}, 1},
        {"OnlyTheSuccessorFound", between, 1, {stranger, token(files)}, 1},
        {"NearestFoundPredecessor",
         Entries{{anchorOf(mail), anchorOf(terminal), lostAt(now, notes)}},
         2,
         {token(mail), stranger},
         1},
        {"AnchorMatchedTwiceIsNotFound", between, 1, {token(mail), token(mail), token(files)}, 2},
        {"AnchorFoundDespiteItsNotes", between, 1, {token(mailNoted)}, 1},
        {"CandidateConfirmedJustBefore",
         Entries{{lostAt(now, mail), lostAt(now, notes)}},
         1,
         {stranger, placed(2, 0)},
         2},
        {"CandidateOfAnotherGroupIsNoNeighbour",
         Entries{{lostAt(now, mail), lostAt(now, notes)}},
         1,
         {placed(1, 0)},
         std::nullopt},
        {"NoNeighbourInAnEmptySlot", between, 1, {}, 0},
        {"NoNeighbourInASlotWithWindows", between, 1, {stranger}, std::nullopt},
        {"OlderFormGroup", std::nullopt, 0, {}, std::nullopt},
        {"TargetOutsideTheEntries", between, 3, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CandidateOrder::insertionIndex(c.entries, c.target, 2, c.live), c.expected);
    }
}

}  // namespace
}  // namespace pivora
