// The stored form of the saved registrations: strict decoding of every malformed form,
// the fields' ranges, and encoding that round-trips to the same value and bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "persistence/saved_registrations_json.h"

namespace pivora {
namespace {

// A document of one slot, on "main" at index 0, showing its first window.
std::string withSlot(const std::string& slot) { return R"({"version":1,"slots":[)" + slot + "]}"; }
// Puts the given text between the brackets of a valid slot's window list, so a row can test the
// window part alone. The text is spliced in unchanged: it may hold no element, one, or several
// with their commas, and it need not be valid JSON.
std::string withWindows(const std::string& windows) {
    return withSlot(R"({"display":"main","slot":0,"current":0,"windows":[)" + windows + "]}");
}
// A window with the four required keys; `extra` is spliced in after them.
std::string window(const std::string& extra = "") {
    // `extra` lands just before the closing brace, so it has to start with its own comma, as in
    // `,"goneAt":"yesterday"`. The launch time ends in .5, which a double holds exactly, so a
    // decoded value can be compared with the same literal.
    return R"({"bundleID":"org.example.Mail","pid":300,"launchTime":1700000000.5,"windowID":4711)" + extra + "}";
}
// A window whose keys are spelled out, for rows about one required key.
std::string windowOf(const std::string& pid, const std::string& launchTime, const std::string& windowID) {
    // The three values are pasted in raw, so the caller decides their JSON type: `300.5` becomes a
    // number, while `"300"` with its quotes becomes a string. That also lets a row pass numbers no
    // C++ integer could carry, such as 18446744073709551616.
    return R"({"bundleID":"org.example.Mail","pid":)" + pid + R"(,"launchTime":)" + launchTime + R"(,"windowID":)" +
           windowID + "}";
}

// Each row has to give nullopt for the whole text; a decoder that skipped the bad slot or window
// and returned the rest would fail here. Most rows break one rule in an otherwise valid document,
// so a wrongly accepted row points to the check that let it through. A new required key or range
// needs its own row.
TEST(SavedRegistrationsDecodeTest, UnreadableDocumentsAreRefusedWhole) {
    const struct {
        const char* name;
        // An owning string, because many rows are concatenated by the helpers at run time and a
        // pointer into such a temporary would dangle once the table is built.
        std::string text;
    } cases[] = {
        // Not a document at all.
        {"NotJson", "registrations"},
        {"Empty", ""},
        {"TrailingText", withWindows(window()) + " x"},
        {"TopLevelArray", "[" + withWindows(window()) + "]"},
        {"TopLevelString", R"("version")"},
        {"TopLevelNull", "null"},
        // The document object.
        {"VersionMissing", R"({"slots":[]})"},
        {"VersionText", R"({"version":"1","slots":[]})"},
        {"VersionWrittenAsFraction", R"({"version":1.0,"slots":[]})"},
        {"SlotsMissing", R"({"version":1})"},
        {"SlotsNull", R"({"version":1,"slots":null})"},
        {"SlotsObject", R"({"version":1,"slots":{}})"},
        {"SlotNotObject", withSlot("1")},
        // A slot.
        {"DisplayMissing", withSlot(R"({"slot":0,"current":0,"windows":[]})")},
        {"DisplayNumber", withSlot(R"({"display":1,"slot":0,"current":0,"windows":[]})")},
        {"SlotText", withSlot(R"({"display":"main","slot":"0","current":0,"windows":[]})")},
        {"SlotNegative", withSlot(R"({"display":"main","slot":-1,"current":0,"windows":[]})")},
        {"SlotBeyondLayouts", withSlot(R"({"display":"main","slot":4,"current":0,"windows":[]})")},
        {"CurrentMissing", withSlot(R"({"display":"main","slot":0,"windows":[]})")},
        {"CurrentFraction", withSlot(R"({"display":"main","slot":0,"current":0.5,"windows":[]})")},
        {"CurrentBeyondInt32", withSlot(R"({"display":"main","slot":0,"current":2147483648,"windows":[]})")},
        {"WindowsMissing", withSlot(R"({"display":"main","slot":0,"current":0})")},
        {"WindowsObject", withSlot(R"({"display":"main","slot":0,"current":0,"windows":{}})")},
        {"WindowNotObject", withWindows(R"("window")")},
        // A window: one bad window spoils the whole document, however many good ones precede it.
        {"BundleIDMissing", withWindows(window() + R"(,{"pid":1,"launchTime":1,"windowID":2})")},
        {"BundleIDNull", withWindows(R"({"bundleID":null,"pid":1,"launchTime":1,"windowID":2})")},
        {"PidText", withWindows(windowOf(R"("300")", "1", "2"))},
        {"PidFraction", withWindows(windowOf("300.5", "1", "2"))},
        {"PidBeyondInt32", withWindows(windowOf("2147483648", "1", "2"))},
        {"PidBelowInt32", withWindows(windowOf("-2147483649", "1", "2"))},
        {"PidAllBitsSet", withWindows(windowOf("4294967295", "1", "2"))},
        {"LaunchTimeMissing", withWindows(R"({"bundleID":"a","pid":1,"windowID":2})")},
        {"LaunchTimeText", withWindows(windowOf("1", R"("1700000000")", "2"))},
        {"LaunchTimeOverflows", withWindows(windowOf("1", "1e400", "2"))},
        {"WindowIDNegative", withWindows(windowOf("1", "1", "-1"))},
        {"WindowIDBeyondUint32", withWindows(windowOf("1", "1", "4294967296"))},
        {"WindowIDBeyond64Bits", withWindows(windowOf("1", "1", "18446744073709551616"))},
        {"WindowIDFraction", withWindows(windowOf("1", "1", "2.5"))},
        {"WindowIDExponent", withWindows(windowOf("1", "1", "1e3"))},
        {"StartTimeSourceNumber", withWindows(window(R"(,"startTimeSource":1)"))},
        {"GoneAtText", withWindows(window(R"(,"goneAt":"yesterday")"))},
        {"IdentifiedByBool", withWindows(window(R"(,"identifiedBy":true)"))},
        {"KeptBecauseArray", withWindows(window(R"(,"keptBecause":[])"))},
        // The boot ticks name a start only together with their boot.
        {"BootIDWithoutTicks", withWindows(window(R"(,"bootID":"b")"))},
        {"TicksWithoutBootID", withWindows(window(R"(,"startTicks":5)"))},
        {"TicksNegative", withWindows(window(R"(,"bootID":"b","startTicks":-1)"))},
        {"TicksFraction", withWindows(window(R"(,"bootID":"b","startTicks":5.5)"))},
        {"BootIDNumber", withWindows(window(R"(,"bootID":7,"startTicks":5)"))},
        // A key named twice: which value a reader takes would be a guess.
        {"RepeatedTopLevelKey", R"({"version":1,"slots":[],"slots":[]})"},
        {"RepeatedSlotKey", withSlot(R"({"display":"main","slot":0,"slot":1,"current":0,"windows":[]})")},
        {"RepeatedWindowKey", withWindows(R"({"bundleID":"a","pid":1,"pid":2,"launchTime":1,"windowID":2})")},
        {"RepeatedKeyInIgnoredValue", R"({"version":1,"slots":[],"note":{"a":1,"a":2}})"},
    };
    // The loop goes on after a failure, so one run shows every row that was wrongly accepted, with
    // its name and the text that was decoded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeSavedRegistrations(c.text), std::nullopt) << c.text;
    }
}

// Covers the accepted side of the ranges that the refusal table closes. Slot 3 is read where 4 is
// refused, pid -2147483648 where -2147483649 is refused, and windowID 4294967295 where 4294967296
// is refused. The ticks are the largest signed 64-bit number.
TEST(SavedRegistrationsDecodeTest, ReadsEveryField) {
    // The first window has just the four required keys, the second has the optional ones too, so
    // absent and present optionals are read in one list. The second launch time is written without
    // a fraction and still has to be read as a time, unlike the integer fields, which refuse a
    // fraction.
    const auto decoded = decodeSavedRegistrations(
        withSlot(R"({"display":"display-1-2-3","slot":3,"current":1,"windows":[)" + window() + "," +
                 R"({"bundleID":"Files","pid":-2147483648,"launchTime":1700000000,"windowID":4294967295,)"
                 R"("startTimeSource":"sysctl","goneAt":1700003600.25,"identifiedBy":"exclusion",)"
                 R"("keptBecause":"same-frame stack","windowClass":"Filesview",)"
                 R"("bootID":"0b6c1f0e-6e0a-4d55-9f3c-2f1a1b6f1a10","startTicks":9223372036854775807}]})"));
    // Has to stop the test on failure, since the comparison below dereferences the optional.
    ASSERT_TRUE(decoded);
    // Filled by position, so reordering or inserting a field in the structs shifts these values.
    // The first window spells out four absent optionals and leaves the rest to their defaults. In
    // the second, the two keys `bootID` and `startTicks` end up in a single BootStart, which is
    // why the decoder refuses one without the other.
    const SavedRegistrations expected{
        1,
        {{"display-1-2-3",
          SlotID{3},
          1,
          {{"org.example.Mail", 300, 1700000000.5, 4711, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
           {"Files", std::numeric_limits<std::int32_t>::min(), 1700000000.0, std::numeric_limits<std::uint32_t>::max(),
            "sysctl", 1700003600.25, "exclusion", "same-frame stack", "Filesview",
            BootStart{"0b6c1f0e-6e0a-4d55-9f3c-2f1a1b6f1a10", std::numeric_limits<std::int64_t>::max()}}}}}};
    // Compares the whole value, so a field that is read but stored in the wrong place fails as
    // well as one that is dropped.
    EXPECT_EQ(*decoded, expected);
}

// The decoder checks form and number ranges, not whether the content makes sense. Version 2, a
// `current` of 7 or -5 beside an empty window list, and two entries for the same display and slot
// are all returned as written. Tightening the decoder on any of these would move a decision away
// from the store.
TEST(SavedRegistrationsDecodeTest, ReadsWhatOnlyTheStoreJudges) {
    const struct {
        const char* name;
        std::string text;
        // A plain value, not an optional: comparing it with the decoder's result is false when the
        // decoder returned nullopt, so a refusal fails the row without a separate check.
        SavedRegistrations expected;
    } cases[] = {
        // The store refuses other versions; the decoder still reads them.
        {"OtherVersion", R"({"version":2,"slots":[]})", {2, {}}},
        {"NullOptionalsAreAbsent",
         withWindows(window(R"(,"startTimeSource":null,"goneAt":null,"identifiedBy":null,"keptBecause":null)")),
         {1, {{"main", SlotID{0}, 0, {{"org.example.Mail", 300, 1700000000.5, 4711}}}}}},
        {"UnknownKeysIgnoredAnyOrder",
         R"({"slots":[{"windows":[{"windowID":4711,"note":[1,{"x":null}],"launchTime":1700000000.5,"pid":300,)"
         R"("bundleID":"org.example.Mail"}],"current":0,"slot":0,"display":"main","note":"x"}],"version":1,"note":{}})",
         {1, {{"main", SlotID{0}, 0, {{"org.example.Mail", 300, 1700000000.5, 4711}}}}}},
        {"CurrentOutsideTheListEmptyListRepeatedSlot",
         withSlot(R"({"display":"main","slot":1,"current":7,"windows":[]},)"
                  R"({"display":"main","slot":1,"current":-5,"windows":[]})"),
         {1, {{"main", SlotID{1}, 7, {}}, {"main", SlotID{1}, -5, {}}}}},
    };
    // Here a failure means either a refusal or a wrong value, and the row name tells which input
    // form was involved.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeSavedRegistrations(c.text), c.expected);
    }
}

// Values picked to be hard to store. 0.1 + 0.2 is 0.30000000000000004 and needs 17 significant
// digits to come back unchanged, one display name is not ASCII, and pid -1, windowID 0 and current
// -1 sit at odd ends of their ranges. The refusal test below indexes into this value: it needs two
// windows in the first slot, a boot start on the second of them, and a second slot.
SavedRegistrations sample() {
    return {1,
            {{"display-4268-41266-16843009",
              SlotID{2},
              1,
              {{"org.example.Terminal", 4242, 1700000000.1234567, 62914563},
               {"org.example.Terminal", 4242, 1700000000.1234567, 62914571, "sysctl", 1700003600.75, "exclusion",
                "same-frame stack", "Terminalwindow", BootStart{"boot", 123456789}}}},
             {"ディスプレイ", SlotID{0}, -1, {{"Files", -1, 0.1 + 0.2, 0}}}}};
}

// Encodes, decodes and encodes again. Equal values show that nothing was lost; equal text shows
// that the encoder writes a decoded value as it wrote the first one, so loading and saving
// unchanged records leaves the bytes alone.
TEST(SavedRegistrationsEncodeTest, RoundTripsToTheSameValueAndBytes) {
    const auto encoded = encodeSavedRegistrations(sample());
    ASSERT_TRUE(encoded);
    const auto decoded = decodeSavedRegistrations(*encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, sample());  // times keep every bit
    // Both sides are optionals, so a second encoding that failed would differ from the first,
    // which is known to hold text.
    EXPECT_EQ(encodeSavedRegistrations(*decoded), encoded);
}

// Pins the exact text: no spaces, a fixed key order, and no key at all for an absent optional
// instead of a null. The round trip above could not notice a change in any of these, because the
// decoder ignores key order and reads null as absent.
TEST(SavedRegistrationsEncodeTest, CompactKeysInOrderAbsentOptionalsLeftOut) {
    const SavedRegistrations registrations{
        1, {{"main", SlotID{1}, 0, {{"a", 7, 1.5, 9, std::nullopt, std::nullopt, "exclusion", std::nullopt}}}}};
    // Only `identifiedBy` is set among the optionals, so it follows `windowID` directly, with no
    // trace of the two absent ones before it.
    EXPECT_EQ(encodeSavedRegistrations(registrations),
              R"({"version":1,"slots":[{"display":"main","slot":1,"current":0,"windows":[)"
              R"({"bundleID":"a","pid":7,"launchTime":1.5,"windowID":9,"identifiedBy":"exclusion"}]}]})");
}

// One unstorable field makes the encoder return nullopt for everything, so no partial document is
// produced. JSON has no NaN or infinity. 1 << 63 is 9223372036854775808, one more than a signed
// 64-bit number holds. The byte 0xff never occurs in UTF-8, and 0xc3 opens a two-byte character
// that is missing its second byte.
TEST(SavedRegistrationsEncodeTest, RefusesValuesWithoutStoredForm) {
    // Static, so the lambdas below can use it without a capture; a lambda that captures would not
    // convert to the plain function pointer in `spoil`.
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        void (*spoil)(SavedRegistrations&);
    } cases[] = {
        {"LaunchTimeNaN", [](SavedRegistrations& r) { r.slots[0].windows[0].launchTime = nan; }},
        {"GoneAtInfinite", [](SavedRegistrations& r) { r.slots[0].windows[1].goneAt = infinity; }},
        {"TicksBeyondInt64",
         [](SavedRegistrations& r) { r.slots[0].windows[1].bootStart->ticks = std::uint64_t(1) << 63; }},
        {"SlotBeyondLayouts", [](SavedRegistrations& r) { r.slots[1].slot = SlotID{4}; }},
        {"DisplayNotUtf8", [](SavedRegistrations& r) { r.slots[1].display = "disp\xff"; }},
        {"BundleIDNotUtf8", [](SavedRegistrations& r) { r.slots[0].windows[0].bundleID = "\xc3"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample for each row; otherwise the first spoiled field would make all later rows
        // pass whatever they changed.
        SavedRegistrations spoiled = sample();
        c.spoil(spoiled);
        EXPECT_EQ(encodeSavedRegistrations(spoiled), std::nullopt);
    }
}

}  // namespace
}  // namespace pivora
