// The restore-candidates document: strict decoding, encoding in a fixed order that
// round-trips, the candidate list derived from the entries, and the removal of the
// candidates a confirmation filled or discarded.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "persistence/restore_candidates.h"
#include "persistence/restore_candidates_json.h"

namespace pivora {
namespace {

// The window number is the one part a caller varies, so mail(1) and mail(2) are different windows
// of the same process and launch.
SavedWindow mail(std::uint32_t windowID = 4711) { return {"org.example.Mail", 300, 1700000000.5, windowID}; }

// A saved window in the second field is what makes an entry an anchor. The entry takes its bundle
// ID from that window, so the two agree.
SkeletonEntry anchorOf(const SavedWindow& window) { return {window.bundleID, window, std::nullopt, std::nullopt}; }
// With no saved window the entry counts as a candidate, and syncBundleIDs() puts its bundle ID in
// the group's list.
SkeletonEntry candidate(const std::string& bundleID, double lostAt = 1800000000) {
    return {bundleID, std::nullopt, std::nullopt, lostAt};
}

// A group on "main" slot 0 of the given entries, its candidate list derived.
CandidateSlot group(std::vector<SkeletonEntry> entries, int slot = 0) {
    // The list starts empty because the entries determine it. The sync has to run on the result,
    // since the parameter has been moved from by then.
    CandidateSlot result{"main", slot, {}, std::move(entries), std::nullopt};
    result.syncBundleIDs();
    return result;
}
// The entries are absent here, not an empty vector. That difference marks the form in which
// bundleIDs is itself the list and is not derived.
CandidateSlot olderForm(std::vector<std::string> bundleIDs, std::optional<double> savedAt = std::nullopt) {
    return {"main", 0, std::move(bundleIDs), std::nullopt, savedAt};
}

// ---- The stored form ----

// A document of one group; `group` is the group's JSON.
std::string withGroup(const std::string& group) {
    // The text is pasted in unchecked, so withGroup("1") gives well-formed JSON whose group has
    // the wrong type. The rest of the document is valid, which pins a refusal on the group.
    return R"({"version":1,"savedAt":1800000000,"slots":[)" + group + "]}";
}
// A group with one entry; `entry` is the entry's JSON.
std::string withEntry(const std::string& entry) {
    return withGroup(R"({"display":"main","slot":0,"bundleIDs":["a"],"entries":[)" + entry + "]}");
}

TEST(RestoreCandidatesDecodeTest, UnreadableDocumentsAreRefusedWhole) {
    // Each case breaks one thing, and the expected answer is no document at all, not one with the
    // bad group or entry dropped. 2147483648 is one more than a signed 32-bit integer holds, and
    // 1e400 is beyond the largest double, about 1.8e308. A key given twice is refused too, so
    // neither value silently wins.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"NotJson", "restoreCandidates"},
        {"TopLevelArray", "[]"},
        {"OtherVersion", R"({"version":2,"savedAt":1,"slots":[]})"},
        {"VersionMissing", R"({"savedAt":1,"slots":[]})"},
        {"VersionFraction", R"({"version":1.5,"savedAt":1,"slots":[]})"},
        {"SavedAtMissing", R"({"version":1,"slots":[]})"},
        {"SavedAtText", R"({"version":1,"savedAt":"1","slots":[]})"},
        {"SavedAtOverflows", R"({"version":1,"savedAt":1e400,"slots":[]})"},
        {"SlotsMissing", R"({"version":1,"savedAt":1})"},
        {"SlotsObject", R"({"version":1,"savedAt":1,"slots":{}})"},
        {"GroupNotObject", withGroup("1")},
        {"DisplayMissing", withGroup(R"({"slot":0,"bundleIDs":[]})")},
        {"SlotText", withGroup(R"({"display":"main","slot":"0","bundleIDs":[]})")},
        {"SlotFraction", withGroup(R"({"display":"main","slot":0.5,"bundleIDs":[]})")},
        {"SlotBeyondInt32", withGroup(R"({"display":"main","slot":2147483648,"bundleIDs":[]})")},
        {"BundleIDsMissing", withGroup(R"({"display":"main","slot":0})")},
        {"BundleIDNotText", withGroup(R"({"display":"main","slot":0,"bundleIDs":["a",7]})")},
        {"EntriesObject", withGroup(R"({"display":"main","slot":0,"bundleIDs":[],"entries":{}})")},
        {"GroupSavedAtText", withGroup(R"({"display":"main","slot":0,"bundleIDs":[],"savedAt":"x"})")},
        {"EntryNotObject", withEntry(R"("a")")},
        {"EntryBundleIDMissing", withEntry(R"({"lostAt":1})")},
        {"WasCurrentNumber", withEntry(R"({"bundleID":"a","wasCurrent":1})")},
        {"LostAtText", withEntry(R"({"bundleID":"a","lostAt":"yesterday"})")},
        {"AnchorNotObject", withEntry(R"({"bundleID":"a","anchor":"org.example.Mail"})")},
        {"AnchorWindowIDMissing", withEntry(R"({"bundleID":"a","anchor":{"bundleID":"a","pid":1,"launchTime":1}})")},
        {"AnchorPidBeyondInt32",
         withEntry(R"({"bundleID":"a","anchor":{"bundleID":"a","pid":2147483648,"launchTime":1,"windowID":2}})")},
        {"RepeatedKey", R"({"version":1,"savedAt":1,"savedAt":2,"slots":[]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeRestoreCandidates(c.text), std::nullopt) << c.text;
    }
}

TEST(RestoreCandidatesDecodeTest, ReadsAnyOrderIgnoresUnknownKeysAndNullOptionals) {
    // The keys come in a different order from the one the encoder writes, and "note", "extra" and
    // the nested null inside it have no field to go to.
    const auto decoded = decodeRestoreCandidates(
        R"({"slots":[{"note":1,"entries":[{"lostAt":null,"anchor":{"windowID":4711,"launchTime":1700000000.5,)"
        R"("pid":300,"bundleID":"org.example.Mail"},"bundleID":"org.example.Mail","wasCurrent":false},)"
        R"({"bundleID":"b","anchor":null,"wasCurrent":null,"lostAt":1799999999.5,"windowClass":"Bview"}],)"
        R"("bundleIDs":["b"],"slot":2,"display":"main","savedAt":null},)"
        R"({"display":"side","slot":1,"bundleIDs":["c","d"],"savedAt":1799000000}],)"
        R"("savedAt":1800000000.25,"version":1,"extra":[{"x":null}]})");
    ASSERT_TRUE(decoded);
    // A null reads like a missing key, so the first entry has no lostAt and the second no anchor
    // or wasCurrent. A stored false is kept as false, apart from absent. The "side" group has no
    // "entries" key and so decodes to the older form.
    const RestoreCandidates expected{
        1,
        1800000000.25,
        {{"main",
          2,
          {"b"},
          std::vector<SkeletonEntry>{{"org.example.Mail", mail(), false, std::nullopt},
                                     {"b", std::nullopt, std::nullopt, 1799999999.5, "Bview"}},
          std::nullopt},
         {"side", 1, {"c", "d"}, std::nullopt, 1799000000}}};
    EXPECT_EQ(*decoded, expected);
}

RestoreCandidates sample() {
    // The values are picked to be hard to store. 0.1 + 0.2 is 0.30000000000000004 as a double, so
    // a writer that shortened it to 0.3 would fail the comparison after decoding. 4294967295 is
    // the largest unsigned 32-bit number, and the pid is negative.
    SavedWindow noted{"org.example.Terminal", -1,          0.1 + 0.2,         4294967295, "sysctl",
                      1700003600.75,          "exclusion", "same-frame stack"};
    noted.windowClass = "Terminalwindow";
    // The anchor stays out of the derived list, so this group's bundleIDs holds just
    // org.example.Notes.
    CandidateSlot withEntries =
        group({anchorOf(noted), {"org.example.Notes", std::nullopt, true, 1800000000.125, "Notesview"}});
    // Multi-byte text has to come back unchanged as well.
    withEntries.display = "ディスプレイ";
    return {1, 1800000000.125, {withEntries, olderForm({"a", "b"}, 1799000000)}};
}

TEST(RestoreCandidatesEncodeTest, RoundTripsToTheSameValueAndBytes) {
    const auto encoded = encodeRestoreCandidates(sample());
    ASSERT_TRUE(encoded);
    const auto decoded = decodeRestoreCandidates(*encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, sample());
    // Equal values alone would not show a stable text, so the decoded document is encoded again
    // and compared with the first output byte for byte.
    EXPECT_EQ(encodeRestoreCandidates(*decoded), encoded);
}

TEST(RestoreCandidatesEncodeTest, CompactKeysInOrderAbsentOptionalsLeftOut) {
    // The first entry has an anchor, so the group in slot 3 lists just "b". wasCurrent is false
    // there and must still be written, because leaving it out would decode as absent. A whole
    // number keeps its fraction, as in 4.0, so it stays recognisable as a double.
    const RestoreCandidates candidates{
        1, 5.5, {group({anchorOf({"a", 7, 1.5, 9}), {"b", std::nullopt, false, 4.0}}, 3), olderForm({"c"})}};
    EXPECT_EQ(encodeRestoreCandidates(candidates),
              R"({"version":1,"savedAt":5.5,"slots":[{"display":"main","slot":3,"bundleIDs":["b"],"entries":[)"
              R"({"bundleID":"a","anchor":{"bundleID":"a","pid":7,"launchTime":1.5,"windowID":9}},)"
              R"({"bundleID":"b","wasCurrent":false,"lostAt":4.0}]},)"
              R"({"display":"main","slot":0,"bundleIDs":["c"]}]})");
}

TEST(RestoreCandidatesEncodeTest, RefusesValuesWithoutStoredForm) {
    // Static storage lets the lambdas below use the value without capturing it. A lambda with a
    // capture would not convert to the plain function pointer in the table.
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // JSON has no NaN, and "\xc3" opens a two-byte UTF-8 sequence that never gets its second byte.
    // The indexes rely on sample(): entry 0 of group 0 has the anchor, entry 1 has lostAt, and
    // group 1 is the older form.
    const struct {
        const char* name;
        void (*spoil)(RestoreCandidates&);
    } cases[] = {
        {"SavedAtNaN", [](RestoreCandidates& c) { c.savedAt = nan; }},
        {"GroupSavedAtNaN", [](RestoreCandidates& c) { c.slots[1].savedAt = nan; }},
        {"LostAtNaN", [](RestoreCandidates& c) { (*c.slots[0].entries)[1].lostAt = nan; }},
        {"AnchorLaunchTimeNaN", [](RestoreCandidates& c) { (*c.slots[0].entries)[0].anchor->launchTime = nan; }},
        {"BundleIDNotUtf8", [](RestoreCandidates& c) { c.slots[1].bundleIDs[0] = "\xc3"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample for each case keeps one case's damage out of the next.
        RestoreCandidates spoiled = sample();
        c.spoil(spoiled);
        EXPECT_EQ(encodeRestoreCandidates(spoiled), std::nullopt);
    }
}

// ---- Derived values ----

TEST(CandidateSlotTest, CandidatesAreTheEntriesWithoutAnchor) {
    CandidateSlot slot =
        group({anchorOf(mail(1)), candidate("org.example.Notes"), anchorOf(mail(2)), candidate("org.example.Files")});
    EXPECT_EQ(slot.bundleIDs, (std::vector<std::string>{"org.example.Notes", "org.example.Files"}));
    // Positions index the entries, not bundleIDs: Notes is first in the list but sits at entry 1,
    // after an anchor.
    EXPECT_EQ(slot.candidatePositions(), (std::vector<std::size_t>{1, 3}));

    (*slot.entries)[1].anchor = mail(3);
    // Editing an entry does not touch the stored list, so the sync must follow. Entry 1 now has a
    // window, which leaves entry 3 as the one candidate.
    slot.syncBundleIDs();
    EXPECT_EQ(slot.bundleIDs, (std::vector<std::string>{"org.example.Files"}));
    EXPECT_EQ(slot.candidatePositions(), (std::vector<std::size_t>{3}));
}

TEST(CandidateSlotTest, OlderFormCountsItsBundleIDs) {
    CandidateSlot slot = olderForm({"a", "b", "c"});
    // Without entries there is nothing to derive from, so the sync must leave the list as it is
    // and not clear it.
    slot.syncBundleIDs();
    EXPECT_EQ(slot.bundleIDs, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(slot.candidatePositions(), (std::vector<std::size_t>{0, 1, 2}));

    const RestoreCandidates document{1, 0, {slot, group({candidate("d"), anchorOf(mail())})}};
    // Three from the older form plus "d" make four; the anchor is not counted.
    EXPECT_EQ(document.count(), 4u);
}

// ---- Applying a confirmation ----

// As the confirmation window listed it: group 0 with an anchor and two candidates, group 1
// of the older form, group 2 with one candidate.
RestoreCandidates listed() {
    return {1,
            1800000000,
            {group({anchorOf(mail(1)), {"org.example.Notes", std::nullopt, true, 1800000000}, candidate("Files")}),
             olderForm({"a", "b"}), group({candidate("org.example.Notes")}, 2)}};
}

// Rows for group 2 carry slot 0 as well, although that group is in slot 2, and are still expected
// to find it. The last index counts candidates, not entries: row(0, 0) is Notes, which is entry 1.
CandidateRowKey row(std::size_t groupIndex, std::size_t index) { return {"main", 0, groupIndex, index}; }

TEST(ApplyingTest, FilledRowsBecomeAnchorsAndDiscardedOnesGo) {
    using Rows = RestoreCandidates::ConfirmedRows;
    // Each expectation is the listing with one edit, so whatever the edit leaves alone must come
    // out of applying() unchanged.
    const auto changed = [](void (*change)(RestoreCandidates&)) {
        RestoreCandidates document = listed();
        change(document);
        return document;
    };
    // A row with a window was filled, one with nullopt discarded. A filled entry keeps its own
    // bundle ID even though mail(5) names another, and loses lostAt. The older form has no entries
    // to hold an anchor, so filled rows just leave its list. Group 0 has two candidates, so index
    // 2 is out of range despite its three entries. A group without candidates is dropped, and when
    // no group remains the result is nullopt, not an empty document.
    const struct {
        const char* name;
        Rows rows;
        std::optional<RestoreCandidates> expected;
    } cases[] = {
        {"FilledCandidateKeepsItsBundleAndShownFlag", Rows{{row(0, 0), mail(5)}}, changed([](RestoreCandidates& d) {
             (*d.slots[0].entries)[1] = {"org.example.Notes", mail(5), true, std::nullopt};
             d.slots[0].bundleIDs = {"Files"};
         })},
        {"DiscardedCandidateIsRemoved", Rows{{row(0, 1), std::nullopt}}, changed([](RestoreCandidates& d) {
             d.slots[0].entries->pop_back();
             d.slots[0].bundleIDs = {"org.example.Notes"};
         })},
        {"OlderFormLosesFilledAndDiscardedRows", Rows{{row(1, 0), mail()}, {row(1, 1), std::nullopt}},
         changed([](RestoreCandidates& d) { d.slots.erase(d.slots.begin() + 1); })},
        {"RowBeyondTheCandidatesIsSkipped", Rows{{row(0, 2), std::nullopt}, {row(1, 2), std::nullopt}}, listed()},
        {"RowOfAGroupNotListedIsSkipped", Rows{{row(3, 0), std::nullopt}}, listed()},
        {"GroupLeftWithAnchorsOnlyGoes", Rows{{row(2, 0), mail(6)}},
         changed([](RestoreCandidates& d) { d.slots.pop_back(); })},
        {"NothingLeft",
         Rows{{row(0, 0), mail(5)},
              {row(0, 1), std::nullopt},
              {row(1, 0), std::nullopt},
              {row(1, 1), std::nullopt},
              {row(2, 0), std::nullopt}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same listing serves as document and as what was shown, so each group is matched with
        // itself.
        EXPECT_EQ(listed().applying(c.rows, listed().slots), c.expected);
    }
}

TEST(ApplyingTest, FindsListedGroupsByValueAndSkipsChangedOnes) {
    // Since the listing, group 0 lost another window and a launch added a group in front.
    RestoreCandidates current = listed();
    (*current.slots[0].entries)[0] = candidate("org.example.Mail", 1800000500);
    current.slots[0].syncBundleIDs();
    // The insertion moves the older form from index 1 to 2, so taking the listed index directly
    // would hit the wrong group.
    current.slots.insert(current.slots.begin(), group({candidate("Later")}, 3));
    current.savedAt = 1800000500;

    // Group 0 now starts with the Mail candidate, so applying row(0, 0) by position would discard
    // Mail, not Notes. The group no longer equals the listed one, and its row is skipped.
    const RestoreCandidates::ConfirmedRows rows{{row(0, 0), std::nullopt}, {row(1, 0), std::nullopt}};
    RestoreCandidates expected = current;
    // The older form is unchanged and found at its new place, where it loses "a". The newer
    // savedAt stays.
    expected.slots[2].bundleIDs = {"b"};
    EXPECT_EQ(current.applying(rows, listed().slots), expected);
}

}  // namespace
}  // namespace pivora
