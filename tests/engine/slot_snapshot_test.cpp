// What a publish hands the interface and the log: the snapshot of every visible and
// occupied slot, and the "MODEL " line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model_line.h"
#include "engine/quoted_text.h"
#include "slot_model_fixture.h"

namespace pivora {
namespace {

using Lines = std::vector<std::string>;

// ---- The model line ----

struct ModelLineCase {
    const char* name;
    std::vector<ModelLineSlot> slots;
    std::size_t duplicates;
    const char* line;
};

class ModelLineTest : public ::testing::TestWithParam<ModelLineCase> {};

TEST_P(ModelLineTest, Formats) { EXPECT_EQ(modelLine(GetParam().slots, GetParam().duplicates), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(Lines, ModelLineTest,
                         ::testing::Values(
                             // Two blanks after MODEL: the empty list of parts still gets its separator.
                             ModelLineCase{"NoActiveSlotNoWindow", {}, 0, "MODEL  | invariant=OK"},
                             ModelLineCase{"InactiveEmptySlotLeftOut",
                                           {{"Left", true, {}, 0}, {"Beta:Slot1(hidden)", false, {}, 0}},
                                           0,
                                           "MODEL Left=[] | invariant=OK"},
                             ModelLineCase{"InactiveSlotWithWindowsKept",
                                           {{"Left", true, {}, 0}, {"Beta:Slot1(hidden)", false, {"Mail", "Notes"}, 1}},
                                           0,
                                           "MODEL Left=[] | Beta:Slot1(hidden)=[Mail, ▶Notes] | invariant=OK"},
                             ModelLineCase{"Duplicates",
                                           {{"Left", true, {"Mail"}, 0}, {"Right", true, {"Mail"}, 0}},
                                           1,
                                           "MODEL Left=[▶Mail] | Right=[▶Mail] | invariant=VIOLATION duplicates=1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DuplicatePairsTest, CountsEveryEqualPair) {
    const Element a = Element::forWindow(1, 10);
    const Element b = Element::forWindow(1, 11);
    const Element otherProcess = Element::forWindow(2, 10);  // same handle, another process
    const struct {
        const char* name;
        std::vector<Element> elements;
        std::size_t pairs;
    } cases[] = {
        {"None", {}, 0},
        {"Distinct", {a, b, otherProcess}, 0},
        {"Twice", {a, b, a}, 1},
        {"ThreeTimes", {a, a, a}, 3},
        {"TwoWindowsTwiceEach", {a, b, a, b}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(duplicatePairs(c.elements), c.pairs);
    }
}

TEST(QuotedTextTest, EscapesWhatWouldBreakTheList) {
    const struct {
        const char* name;
        std::string text;
        std::string quoted;
    } cases[] = {
        {"Plain", "Mail — Inbox", "\"Mail — Inbox\""},
        {"Quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {"Backslash", "C:\\dir", "\"C:\\\\dir\""},
        {"NamedControls", std::string("a\tb\nc\rd\0e", 9), "\"a\\tb\\nc\\rd\\0e\""},
        {"OtherControls", "\x1b[0m\x7f", "\"\\u{1b}[0m\\u{7f}\""},
        {"Empty", "", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quotedText(c.text), c.quoted);
    }
}

// ---- Publishing through the model ----

class SnapshotTest : public SlotModelFixture {
protected:
    void SetUp() override {
        addApp(100, "Mail");
        addApp(200, "Notes");
        inbox = addWindow(100, "Inbox");
        ideas = addWindow(200, "Ideas");
    }

    SlotSnapshot publishOne() {
        publish();
        auto published = takeSnapshots();
        EXPECT_EQ(published.size(), 1u);
        return published.empty() ? SlotSnapshot{} : published.front();
    }

    std::uint32_t inbox = 0;
    std::uint32_t ideas = 0;
};

TEST_F(SnapshotTest, EmptyDisplayListsItsSlots) {
    const SlotSnapshot snapshot = publishOne();

    EXPECT_EQ(takeLines(), Lines{"MODEL Left=[] | Right=[] | invariant=OK"});
    EXPECT_EQ(snapshot.slots.size(), 2u);
    EXPECT_EQ(snapshot.slots.at(left), std::vector<SlotSnapshot::Item>{});
    EXPECT_EQ(snapshot.slots.at(right), std::vector<SlotSnapshot::Item>{});
    EXPECT_TRUE(snapshot.unrestored.empty());
}

TEST_F(SnapshotTest, ItemsCarryTheEntriesInSlotOrder) {
    const auto mail = registerWindow(left, inbox, "Mail");
    const auto notes = registerWindow(left, ideas, "Notes");
    const SlotKey hidden{"display-gone", SlotID{2}};
    onWorker([&] {
        slotModel.setCurrent(left, 1);
        mail->warning = "could not be sized to the slot";
        notes->persistWarning = "not saved: identity not proven";
        slotModel.setUnrestoredCounts({{hidden, 2}});
    });

    const SlotSnapshot snapshot = publishOne();

    EXPECT_EQ(snapshot.slots.at(left),
              (std::vector<SlotSnapshot::Item>{
                  {mail->id, "Mail — Inbox", false, "could not be sized to the slot", std::nullopt},
                  {notes->id, "Notes — Ideas", true, std::nullopt, "not saved: identity not proven"}}));
    EXPECT_EQ(snapshot.unrestored, (std::unordered_map<SlotKey, int>{{hidden, 2}}));
    EXPECT_FALSE(snapshot.slots.contains(hidden)) << "unrestored windows alone make no slot";
}

TEST_F(SnapshotTest, SlotNeverGivenAnIndexShowsItsFirstWindow) {
    registerWindow(right, ideas, "Notes");
    registerWindow(right, inbox, "Mail");

    const SlotSnapshot snapshot = publishOne();

    EXPECT_EQ(takeLines(), Lines{"MODEL Left=[] | Right=[▶Notes, Mail] | invariant=OK"});
    EXPECT_TRUE(snapshot.slots.at(right).at(0).isCurrent);
    EXPECT_FALSE(snapshot.slots.at(right).at(1).isCurrent);
}

TEST_F(SnapshotTest, UndeterminedShownWindowIsMarkedOnlyInTheLog) {
    registerWindow(left, inbox, "Mail");
    registerWindow(left, ideas, "Notes");
    registerWindow(right, addWindow(100, "Drafts"), "Mail");
    onWorker([&] {
        slotModel.setCurrent(left, 1);
        slotModel.setCurrentUnknown(left);
    });
    takeLines();

    const SlotSnapshot snapshot = publishOne();

    EXPECT_EQ(takeLines(), Lines{"MODEL Left=[Mail, ▶Notes] | Right=[▶Mail] | invariant=OK"});
    for (const auto& item : snapshot.slots.at(left)) EXPECT_FALSE(item.isCurrent) << item.label;
    EXPECT_TRUE(snapshot.slots.at(right).at(0).isCurrent) << "other slots are not affected";
}

TEST_F(SnapshotTest, WindowRegisteredMoreThanOnceIsReported) {
    const struct {
        const char* name;
        std::vector<SlotKey> slots;
        const char* line;
    } cases[] = {
        {"TwoSlots", {left, right}, "MODEL Left=[▶Mail] | Right=[▶Mail] | invariant=VIOLATION duplicates=1"},
        {"ThreeTimes",
         {left, left, right},
         "MODEL Left=[▶Mail, Mail] | Right=[▶Mail] | invariant=VIOLATION duplicates=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t window = addWindow(100, "");
        for (const SlotKey& key : c.slots) registerWindow(key, window, "Mail");
        takeLines();

        publish();

        EXPECT_EQ(takeLines(), Lines{c.line});
        // Clear the slots for the next case.
        onWorker([&] {
            for (const SlotKey& key : {left, right}) {
                while (!slotModel.entries(key).empty()) slotModel.removeEntry(key, 0);
            }
        });
    }
}

TEST_F(SnapshotTest, TitlesAreReadAgainAtEveryPublish) {
    const auto mail = registerWindow(left, inbox, "Mail");
    desktop.retitle(inbox, "Inbox (3)");

    EXPECT_EQ(publishOne().slots.at(left).at(0).label, "Mail — Inbox (3)");

    // A title that cannot be read keeps the last one.
    desktop.failRead(desktop.windowElement(inbox), Attribute::title, AXError::cannotComplete);
    EXPECT_EQ(publishOne().slots.at(left).at(0).label, "Mail — Inbox (3)");
    desktop.clearRead(desktop.windowElement(inbox), Attribute::title);

    // An empty title leaves the application name alone.
    desktop.retitle(inbox, "");
    EXPECT_EQ(publishOne().slots.at(left).at(0).label, "Mail");
    EXPECT_EQ(onWorker([&] { return mail->title; }), "");
}

TEST_F(SnapshotTest, RefreshedTitleIsMaskedInLaterLines) {
    registerWindow(left, inbox, "Mail");
    desktop.retitle(inbox, "Quarterly numbers");
    publish();
    takeLines();

    onWorker([&] { slotModel.reorder(left, {0}, 1); });

    const Lines lines = takeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "REORDER Left: [\"Mail — ‹title›\"]");
}

TEST_F(SnapshotTest, HookIsTakenWhenTheSnapshotIsPosted) {
    int first = 0;
    int second = 0;
    slotModel.onSnapshot = [&](const SlotSnapshot&) { ++first; };
    publish();
    slotModel.onSnapshot = [&](const SlotSnapshot&) { ++second; };
    publish();
    slotModel.onSnapshot = nullptr;
    publish();  // posts a block that does nothing

    mainQueue.drain();

    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace pivora
