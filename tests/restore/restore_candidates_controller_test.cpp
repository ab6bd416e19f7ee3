// The restore candidates' controller on the simulated desktop: the listing of candidates
// with the open windows that may fill them, the confirmation of the user's picks at the
// lost windows' former places, and the discard.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "restore/restore_candidates_controller.h"
#include "support/desktop_fixture.h"
#include "support/slot_engine_rig.h"

namespace pivora {
namespace {

// Every Editor window in these tests belongs to this pid, and the anchors built below name the
// same pid and start time, so an anchor and a live window can be matched.
constexpr std::int32_t editorPID = 100;
// A whole second, so that a test can start a second process a thousandth later and have only the
// start time tell the two apart.
constexpr double editorStart = 1'700'000'000.0;
const std::string editor = "org.example.Editor";

// The tests run the controller on two hand-driven queues, the rig's worker and `mainQueue`. The
// controller's callbacks only write into `shown`, `rows`, `status` and `busy`, so a test calls the
// controller, drains the queues with `settle()` and then reads those fields.
class RestoreCandidatesControllerTest : public DesktopFixture {
protected:
    // `store` takes the log that `rig` owns, so `rig` has to stay declared before `store`: members
    // are built in the order of declaration, not in the order of this list.
    RestoreCandidatesControllerTest()
        : rig(desktop, redactor, folder / "engine.log", [this](auto block) { mainQueue.post(std::move(block)); }),
          store(defaults(), *rig.log, desktop.clock()) {
        EXPECT_TRUE(desktop.addProcess(
            {.pid = editorPID, .startTime = editorStart, .name = "Editor", .bundleIdentifier = editor}));
    }

    // The controller's callbacks capture the fixture by `this` and fill its fields. The matcher is
    // given no known records, so nothing from earlier registrations takes part. `restoring` stands
    // for the feature being switched on; only the last test passes false.
    std::shared_ptr<RestoreCandidatesController> makeController(bool restoring = true) {
        return RestoreCandidatesController::create(
            {{.worker = *rig.worker,
              .desktop = desktop,
              .displays = rig.registry,
              .log = *rig.log,
              .redactor = redactor,
              .postToMain = [this](auto block) { mainQueue.post(std::move(block)); }},
             store,
             [] { return RegistrationMatcher::KnownRecords{}; },
             restoring},
            rig.manager,
            {.show = [this] { ++shown; },
             .setRows =
                 [this](const std::vector<RestoreRowModel>& listed, const std::string& shownStatus) {
                     rows = listed;
                     status = shownStatus;
                     // Delivered rows end the busy state, so `busy` is true only between
                     // `markBusy` and the next `setRows`.
                     busy = false;
                 },
             .markBusy = [this] { busy = true; }});
    }

    // Lets the worker and the main queue run what is due, then what that posted.
    void settle() {
        // One round runs the worker's jobs and then what they posted to the main queue. The
        // further rounds are for work which that main queue work hands back, such as the new
        // listing that follows a confirmation.
        for (int round = 0; round < 3; ++round) {
            // The base class is named because this `settle` hides its namesake, which drains the
            // worker alone. The first test uses that one directly to stop between the two queues.
            DesktopFixture::settle(*rig.worker);
            mainQueue.drain();
        }
    }

    // Titles count up from "Notes 1" so that each window can be told apart in an option's label.
    // Tests go through `open` instead, which also records the window; a direct call would shift
    // the titles against `opened_`.
    std::uint32_t openWindow(const Rect& frame) {
        return desktop.addWindow(editorPID, {.title = "Notes " + std::to_string(++windows_), .frame = frame});
    }

    // Registers the window as the shortcut does: focused, then into the slot.
    void registerInto(std::uint32_t window, const SlotKey& slot) {
        // The registrar is told a pid and a slot but no window: it takes the focused one, so the
        // activation has to come first.
        desktop.activate(window);
        rig.onWorker([&] { rig.manager->registrar().registerFocusedWindow(editorPID, "Editor", slot, rig.frames); });
        settle();
    }

    // A lost Editor window, or one still there as `window`.
    // Lost a minute ago.
    SkeletonEntry lost(bool wasCurrent = false) {
        // No anchor makes the entry a candidate to be filled. The time is taken from the virtual
        // clock, which the store and controller run on as well.
        return {.bundleID = editor,
                .anchor = std::nullopt,
                .wasCurrent = wasCurrent,
                .lostAt = desktop.virtualClock().secondsSince1970() - 60};
    }
    // Names a window by pid, launch time and window number together. The launch time is the one
    // the fixture's process was added with; with another value the entry would not describe the
    // live window.
    static SkeletonEntry anchor(std::uint32_t window, bool wasCurrent = false) {
        return {.bundleID = editor,
                .anchor = SavedWindow{.bundleID = editor,
                                      .pid = editorPID,
                                      .launchTime = editorStart,
                                      .windowID = window,
                                      .startTimeSource = "sysctl"},
                .wasCurrent = wasCurrent};
    }

    // Stores one group of candidates for `slot`.
    void storeGroup(const SlotKey& slot, std::vector<SkeletonEntry> entries) {
        CandidateSlot group{
            .display = slot.display, .slot = slot.slot.rawValue, .bundleIDs = {}, .entries = std::move(entries)};
        // `bundleIDs` is left empty above, so this must run once the entries are in the group and
        // before the group is saved.
        group.syncBundleIDs();
        RestoreCandidates document{.savedAt = desktop.virtualClock().secondsSince1970() - 60, .slots = {}};
        // An existing document is extended, not replaced, so a test may call this once per slot:
        // two calls give two groups, in the order of the calls, with the first call's `savedAt`.
        std::optional<RestoreCandidates> stored = store.load();
        if (stored) document = *stored;
        document.slots.push_back(std::move(group));
        store.save(document);
    }

    // The option of `row` that offers `window`.
    Uuid optionFor(std::size_t row, std::uint32_t window) {
        // Option ids differ from row to row even for one window, so the option is looked up by the
        // title in its label. The match is by substring, and "Notes 1" is also part of "Notes 10":
        // this holds for tests that open fewer than ten windows.
        const std::string title = "Notes " + std::to_string(titleNumber(window));
        const auto& options = rows.at(row).options;
        const auto found = std::ranges::find_if(
            options, [&](const RestoreOptionModel& option) { return option.label.find(title) != std::string::npos; });
        EXPECT_NE(found, options.end()) << "row " << row << " does not offer " << title;
        // Without a match the expectation has already failed; an empty id lets the test run on
        // without dereferencing the end iterator.
        return found == options.end() ? Uuid() : found->id;
    }

    // The slot's windows in order, and its shown index.
    struct SlotState {
        std::vector<std::uint32_t> windows;
        // Stays -1 when no live slot has the key, so a default `SlotState{}` is what a slot that
        // was never filled compares equal to.
        int current = -1;
        friend bool operator==(const SlotState&, const SlotState&) = default;
    };
    // Reads the slots on the worker, where the registrations run too. The order of `windows` is
    // that of the slot's items: with `second` before `first` in the slot the result is {second,
    // first}, whichever was opened earlier. Only windows opened through `open` are recognised.
    SlotState slotState(const SlotKey& key) {
        return rig.onWorker([&] {
            SlotState state;
            for (const LiveSlot& slot : rig.manager->restoreBridge().liveSlots()) {
                if (slot.display != key.display || slot.slot != key.slot.rawValue) continue;
                state.current = slot.current;
                for (const LiveSlot::Item& item : slot.items) {
                    for (const std::uint32_t window : opened_)
                        if (item.matchesElement(desktop.windowElement(window))) state.windows.push_back(window);
                }
            }
            return state;
        });
    }

    std::vector<std::string> engineMessages() {
        // Flushed first, so that the lines logged so far are in the file when it is read.
        rig.log->flush();
        return messagesInFile(folder / "engine.log");
    }

    // The place in the order of opening, counted from one, which is the number in the title. A
    // window that was not recorded gives one more than the number of recorded windows, a title
    // none of them bears.
    std::size_t titleNumber(std::uint32_t window) const {
        const auto at = std::ranges::find(opened_, window);
        return static_cast<std::size_t>(at - opened_.begin()) + 1;
    }

    std::uint32_t open(const Rect& frame) {
        const std::uint32_t window = openWindow(frame);
        opened_.push_back(window);
        return window;
    }

    SlotEngineRig rig;
    RestoreCandidateStore store;
    int shown = 0;
    std::vector<RestoreRowModel> rows;
    // Differs from the empty string that a listing without trouble sets, so a test can tell "no
    // listing came" from "nothing to report".
    std::string status = "(none yet)";
    bool busy = false;

private:
    int windows_ = 0;
    std::vector<std::uint32_t> opened_;
};

TEST_F(RestoreCandidatesControllerTest, TwoPicksForOneSlotArePlacedInTheirFormerOrderAndLeaveTheDocument) {
    // The second candidate was the shown one, which is why index 1 is expected to be shown once
    // both are filled.
    storeGroup(rig.right, {lost(), lost(true)});
    const std::uint32_t first = open({0, 0, 500, 400});
    const std::uint32_t second = open({40, 0, 500, 400});
    const auto controller = makeController();
    controller->open();
    EXPECT_TRUE(busy) << "the listing did not mark the window busy";
    // The listing is made on the worker; its line comes once the window has the rows, so what
    // the user types on seeing it reaches them.
    const auto listedLines = [&] {
        return std::ranges::count_if(
            engineMessages(), [](const std::string& line) { return line.starts_with("RESTORE CANDIDATES: listed "); });
    };
    // Drains the worker only. The rows are made by now but their delivery still waits in the main
    // queue, so neither the rows nor the log line may be there yet.
    DesktopFixture::settle(*rig.worker);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(listedLines(), 0) << "logged before the window had the rows";
    settle();
    EXPECT_EQ(listedLines(), 1);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(busy);
    EXPECT_EQ(status, "");
    EXPECT_TRUE(rows[0].available && rows[0].positionKnown && rows[1].positionKnown);
    EXPECT_EQ(rows[0].appName, "Editor");
    EXPECT_EQ(rows[0].place, "Alpha ・ 右");
    EXPECT_EQ(rows[0].options.size(), 2u);
    // An id therefore stands for a window in one row, and a pick has to use an id from its own
    // row.
    EXPECT_NE(rows[0].options[0].id, rows[1].options[0].id) << "two rows share option ids";

    // The later window fills the first place: the order is the candidates', not the windows'.
    desktop.clearRequests();
    // The second argument holds the rows for which the user accepts the end of the slot; both
    // positions are known here, so it stays empty.
    controller->confirm({{rows[0].key, optionFor(0, second)}, {rows[1].key, optionFor(1, first)}}, {});
    settle();
    EXPECT_EQ(slotState(rig.right), (SlotState{{second, first}, 1})) << "the second candidate was the shown one";
    EXPECT_TRUE(desktop.requests().empty()) << "a confirmed window was moved or raised";
    EXPECT_EQ(status, "2件を登録しました");
    EXPECT_TRUE(rows.empty());
    // No candidate is left in the only group, so the whole entry goes. While one is still open the
    // group stays, as the stack test below shows.
    EXPECT_FALSE(defaults().getString(RestoreCandidateStore::key)) << "the filled candidates stayed stored";
    const std::vector<std::string> lines = engineMessages();
    // The count of open windows is taken over the rows: two windows offered in each of two rows
    // make 4.
    EXPECT_NE(
        std::ranges::find(lines, "RESTORE CANDIDATES: listed 2 candidates (0 with unknown position), 4 open windows"),
        lines.end());
    EXPECT_NE(std::ranges::find(lines, "RESTORE CONFIRMED: 2 registered, 0 refused, 0 kept (position unknown)"),
              lines.end());
}

// Two applications of one interpreter: a candidate is offered the windows of its own kind
// first, then the program's others (one may have changed its class while we were stopped).
TEST_F(RestoreCandidatesControllerTest, ACandidateIsOfferedTheWindowsOfItsOwnKindOfOneProgramFirst) {
    const std::string python = "/usr/bin/python3";
    // Both processes share name and bundle identifier, so only the window class can set the
    // candidate's kind apart.
    for (const std::int32_t pid : {200, 201})
        ASSERT_TRUE(
            desktop.addProcess({.pid = pid, .startTime = editorStart, .name = "python3", .bundleIdentifier = python}));
    desktop.addWindow(200, {.title = "Alpha one", .windowClass = "Alphaapp", .frame = {0, 0, 500, 400}});
    desktop.addWindow(200, {.title = "Beta one", .windowClass = "Betaapp", .frame = {40, 0, 500, 400}});
    desktop.addWindow(201, {.title = "Alpha two", .windowClass = "Alphaapp", .frame = {80, 0, 500, 400}});
    // `lost()` describes the Editor, so the program is replaced and the class added before the
    // group is stored.
    SkeletonEntry alpha = lost();
    alpha.bundleID = python;
    alpha.windowClass = "Alphaapp";
    storeGroup(rig.right, {alpha});

    const auto controller = makeController();
    controller->open();
    settle();
    ASSERT_EQ(rows.size(), 1u);
    // The row is named after the window class, while the options below carry the process name
    // "python3".
    EXPECT_EQ(rows[0].appName, "Alphaapp");
    std::vector<std::string> labels;
    for (const RestoreOptionModel& option : rows[0].options) labels.push_back(option.label);
    ASSERT_EQ(labels.size(), 3u);
    // Only the place of the other kind is fixed: last. It is checked and removed first, and the
    // two windows of the candidate's own kind are then sorted because their order among themselves
    // is not part of this test.
    EXPECT_EQ(labels.back(), "python3 — Beta one（500×400）");
    labels.pop_back();
    std::ranges::sort(labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"python3 — Alpha one（500×400）", "python3 — Alpha two（500×400）"}));
}

// Two windows of the application that read the same: the one standing on the lost window's
// slot is offered first though the other is in front, and each says where it stands.
TEST_F(RestoreCandidatesControllerTest, TheWindowOnTheLostWindowsSlotIsOfferedFirstAndEachSaysWhereItStands) {
    const Rect slot = rig.frames[rig.right];
    desktop.addWindow(editorPID, {.title = "Same", .frame = slot});
    // Same title and same size as the first, so the position is all that can distinguish the two
    // labels.
    desktop.addWindow(editorPID, {.title = "Same", .frame = {0, 24, slot.width, slot.height}});
    storeGroup(rig.right, {lost()});

    const auto controller = makeController();
    controller->open();
    settle();
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> labels;
    for (const RestoreOptionModel& option : rows[0].options) labels.push_back(option.label);
    const std::string size = "（" + std::to_string(int(slot.width)) + "×" + std::to_string(int(slot.height)) + "）";
    // Compared unsorted, since the order is the point here. The position is added because title
    // and size are equal; in the test above, where the titles differ, the labels end with the
    // size.
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "Editor — Same" + size + " ・位置 (" + std::to_string(int(slot.x)) + ", " +
                              std::to_string(int(slot.y)) + ")",
                          "Editor — Same" + size + " ・位置 (0, 24)",
                      }));
}

// Two that read the same at one place: each says where it lies in the stack.
TEST_F(RestoreCandidatesControllerTest, WindowsAtOnePlaceSayWhichLiesInFront) {
    const Rect slot = rig.frames[rig.right];
    desktop.addWindow(editorPID, {.title = "Same", .frame = slot});
    desktop.addWindow(editorPID, {.title = "Same", .frame = slot});
    storeGroup(rig.right, {lost()});
    const auto controller = makeController();
    controller->open();
    settle();
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> endings;
    // Takes the text from the last separator on, which leaves the note about the stack. A label
    // without the separator would make `substr` throw and so fail the test.
    for (const RestoreOptionModel& option : rows[0].options)
        endings.push_back(option.label.substr(option.label.rfind(" ・")));
    // Sorted because either window may be listed first; what counts is that one says frontmost and
    // the other second from the front.
    std::ranges::sort(endings);
    EXPECT_EQ(endings, (std::vector<std::string>{" ・いちばん手前", " ・手前から2番目"}));
}

TEST_F(RestoreCandidatesControllerTest, APickThatFillsAPlaceBeforeTheShownWindowKeepsThatWindowShown) {
    const std::uint32_t x = open({0, 0, 500, 400});
    const std::uint32_t y = open({40, 0, 500, 400});
    // Each registration shows the window it adds, so after x and y the slot shows y, at index 1.
    registerInto(x, rig.left);
    registerInto(y, rig.left);
    ASSERT_EQ(slotState(rig.left), (SlotState{{x, y}, 1}));
    // The lost window stood first; the second of the others was shown.
    storeGroup(rig.left, {lost(), anchor(x), anchor(y, true)});
    const std::uint32_t again = open({80, 0, 500, 400});
    const auto controller = makeController();
    controller->open();
    settle();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].positionKnown);
    // x and y already sit in a slot, so only the window opened last is left to offer.
    ASSERT_EQ(rows[0].options.size(), 1u) << "registered windows are offered";

    controller->confirm({{rows[0].key, optionFor(0, again)}}, {});
    settle();
    // The pick goes in at index 0 and moves y from 1 to 2; the shown index has to move along, or x
    // would be shown in its place.
    EXPECT_EQ(slotState(rig.left), (SlotState{{again, x, y}, 2}));
    EXPECT_EQ(status, "1件を登録しました");
}

TEST_F(RestoreCandidatesControllerTest, APickWhoseProcessStartedAgainSinceTheListingIsRefused) {
    storeGroup(rig.left, {lost()});
    const std::uint32_t window = open({0, 0, 500, 400});
    const auto controller = makeController();
    controller->open();
    settle();
    ASSERT_EQ(rows.size(), 1u);
    // Taken before the restart below, so the confirmation gets an id that still refers to the old
    // process.
    const Uuid picked = optionFor(0, window);

    // The same pid and window number, a thousandth of a second later: another process.
    desktop.exitProcess(editorPID);
    ASSERT_TRUE(desktop.addProcess(
        {.pid = editorPID, .startTime = editorStart + 0.001, .name = "Editor", .bundleIdentifier = editor}));
    desktop.addWindow(editorPID, {.number = window, .title = "Notes 1", .frame = {0, 0, 500, 400}});
    // The stored text itself is kept for comparison: a refusal must not even rewrite an equal
    // document.
    const std::optional<std::string> before = defaults().getString(RestoreCandidateStore::key);
    controller->confirm({{rows[0].key, picked}}, {});
    settle();

    EXPECT_EQ(slotState(rig.left), SlotState{});
    EXPECT_EQ(status, "0件を登録しました。1件は状態が変わったため登録しませんでした（再読み込みしてください）");
    EXPECT_EQ(defaults().getString(RestoreCandidateStore::key), before) << "nothing registered, yet rewritten";
    ASSERT_EQ(rows.size(), 1u) << "the candidate is listed again";
    const std::vector<std::string> lines = engineMessages();
    // Groups and candidates are counted from one in the log, so this is the first candidate of the
    // first group.
    EXPECT_NE(std::ranges::find(lines, "RESTORE CONFIRMED: refused group 1 [1] — process changed"), lines.end());
}

// A slot's windows usually lie on one frame: the window that fills a candidate is known by
// its own number, so it stays in the group as the place of the candidates after it.
TEST_F(RestoreCandidatesControllerTest, AFilledCandidateOfAStackStaysThePlaceOfTheNextOne) {
    storeGroup(rig.left, {lost(), lost()});
    const std::uint32_t first = open({0, 0, 500, 400});
    // On the very frame of the first window, so the frame cannot tell which of the two filled a
    // candidate.
    const std::uint32_t second = open({0, 0, 500, 400});
    const auto controller = makeController();
    controller->open();
    settle();
    ASSERT_EQ(rows.size(), 2u);

    controller->confirm({{rows[0].key, optionFor(0, first)}}, {});
    settle();
    EXPECT_EQ(slotState(rig.left), (SlotState{{first}, 0}));
    const std::optional<RestoreCandidates> stored = store.load();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->slots.size(), 1u);
    ASSERT_TRUE(stored->slots[0].entries);
    ASSERT_EQ(stored->slots[0].entries->size(), 2u) << "the filled window left its group";
    const std::optional<SavedWindow>& filled = (*stored->slots[0].entries)[0].anchor;
    ASSERT_TRUE(filled);
    // The filled entry has turned into an anchor on the window that was picked. The next candidate
    // finds its place after it.
    EXPECT_EQ(filled->windowID, first);

    // The confirmation lists again by itself, so `rows[0]` is now the second candidate and its key
    // and options have to be read afresh.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].positionKnown) << "the next candidate lost its place";
    controller->confirm({{rows[0].key, optionFor(0, second)}}, {});
    settle();
    // Neither candidate was the shown one, so the second pick joins behind the first without
    // taking over the display.
    EXPECT_EQ(slotState(rig.left), (SlotState{{first, second}, 0}));
    EXPECT_EQ(status, "1件を登録しました");
}

// Two rows of one application offer the same window under two ids: the slot manager takes
// it for the first and refuses the second, whose candidate stays.
TEST_F(RestoreCandidatesControllerTest, TheSameWindowPickedInTwoRowsIsRegisteredOnceAndTheOtherRowRefused) {
    storeGroup(rig.left, {lost(), lost()});
    const std::uint32_t window = open({0, 0, 500, 400});
    const auto controller = makeController();
    controller->open();
    settle();
    ASSERT_EQ(rows.size(), 2u);

    // The two ids differ although they mean one window, so comparing ids could not reveal the
    // duplicate. The picks are handled in row order, which decides that the first one wins.
    controller->confirm({{rows[0].key, optionFor(0, window)}, {rows[1].key, optionFor(1, window)}}, {});
    settle();
    EXPECT_EQ(slotState(rig.left), (SlotState{{window}, 0}));
    EXPECT_EQ(status, "1件を登録しました。1件は状態が変わったため登録しませんでした（再読み込みしてください）");
    const std::vector<std::string> lines = engineMessages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE CONFIRMED: refused group 1 [2] — already registered or slot changed"),
              lines.end());
    EXPECT_NE(std::ranges::find(lines, "RESTORE CONFIRMED: 1 registered, 1 refused, 0 kept (position unknown)"),
              lines.end());
    // The filled candidate is an anchor now; the refused one is listed again.
    const std::optional<RestoreCandidates> stored = store.load();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->slots.size(), 1u);
    ASSERT_TRUE(stored->slots[0].entries);
    ASSERT_EQ(stored->slots[0].entries->size(), 2u);
    // Only the candidate that was really filled may become an anchor; the refused one keeps none
    // and so stays open for another pick.
    EXPECT_TRUE((*stored->slots[0].entries)[0].anchor);
    EXPECT_FALSE((*stored->slots[0].entries)[1].anchor);
    EXPECT_EQ(rows.size(), 1u);
}

// In a slot that holds a window the candidate's skeleton does not know, its place is
// unknown: kept unless the user accepts the end of the slot.
TEST_F(RestoreCandidatesControllerTest, APickOfUnknownPositionIsKeptUnlessTheEndIsAccepted) {
    const std::uint32_t other = open({0, 0, 500, 400});
    // Registered before the group is stored, and the group has no anchor for it: nothing says
    // whether the lost window stood before or after this one.
    registerInto(other, rig.left);
    storeGroup(rig.left, {lost()});
    const std::uint32_t window = open({40, 0, 500, 400});
    const auto controller = makeController();
    controller->open();
    settle();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].positionKnown);

    // Nothing is accepted here, so the pick is held back. It counts as kept, not as refused, and
    // the status gives the unknown position as the reason.
    controller->confirm({{rows[0].key, optionFor(0, window)}}, {});
    settle();
    EXPECT_EQ(slotState(rig.left), (SlotState{{other}, 0}));
    EXPECT_EQ(status, "0件を登録しました。1件は元の位置を特定できないため候補に残しました");
    std::vector<std::string> lines = engineMessages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE CONFIRMED: kept group 1 [1] — position unknown, not acknowledged"),
              lines.end());

    ASSERT_EQ(rows.size(), 1u);
    // The same pick with its row named as accepted: the window goes behind `other`, and the shown
    // index stays 0.
    controller->confirm({{rows[0].key, optionFor(0, window)}}, {rows[0].key});
    settle();
    EXPECT_EQ(slotState(rig.left), (SlotState{{other, window}, 0}));
    EXPECT_EQ(status, "1件を登録しました");
}

TEST_F(RestoreCandidatesControllerTest, DiscardRemovesEveryCandidateAndNothingElse) {
    storeGroup(rig.left, {lost(), lost()});
    storeGroup(rig.right, {lost()});
    // A neighbouring entry in the same defaults, there to show that discarding removes the
    // candidates' own key and leaves this one.
    defaults().setString(RestoreCandidateStore::unreadableKey, "{kept");
    open({0, 0, 500, 400});
    const auto controller = makeController();
    controller->open();
    settle();
    // One row for each candidate over both groups: two on the left and one on the right.
    ASSERT_EQ(rows.size(), 3u);

    controller->discard();
    settle();
    EXPECT_FALSE(defaults().getString(RestoreCandidateStore::key));
    EXPECT_EQ(defaults().getString(RestoreCandidateStore::unreadableKey), "{kept");
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(status, "復元候補を破棄しました");
    const std::vector<std::string> lines = engineMessages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE CANDIDATES: discarded by the user"), lines.end());
}

TEST_F(RestoreCandidatesControllerTest, WithoutAccessibilityTheRowsOfferNothingAndTheStatusSaysWhy) {
    storeGroup(rig.left, {lost()});
    open({0, 0, 500, 400});
    // The window exists already; it is the missing permission alone that keeps it from being
    // offered.
    desktop.setTrusted(false);
    const auto controller = makeController();
    controller->open();
    settle();
    // The candidate is still listed, so the user sees what was lost even when no window can be
    // offered for it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].options.empty());
    EXPECT_EQ(status, "アクセシビリティが許可されていないため、ウインドウを表示できません");
    const std::vector<std::string> lines = engineMessages();
    EXPECT_NE(std::ranges::find(lines,
                                "RESTORE CANDIDATES: listed 1 candidates (0 with unknown position), 0 open windows "
                                "(Accessibility not trusted)"),
              lines.end());
}

TEST_F(RestoreCandidatesControllerTest, WithRestoringSwitchedOffOpeningAndConfirmingDoNothing) {
    storeGroup(rig.left, {lost()});
    const auto controller = makeController(false);
    controller->open();
    // No listing has been made, so the key and the id are made up by hand; the call must return
    // without looking at either.
    controller->confirm({{CandidateRowKey{rig.left.display, 0, 0, 0}, Uuid::generate()}}, {});
    settle();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(status, "(none yet)");
    // The prefix covers both "RESTORE CANDIDATES" and "RESTORE CONFIRMED", so neither opening nor
    // confirming may have logged a line.
    EXPECT_TRUE(startingWith(engineMessages(), "RESTORE C").empty());
}

}  // namespace
}  // namespace pivora
