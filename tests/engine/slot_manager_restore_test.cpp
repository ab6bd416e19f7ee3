// The bridge to the registration store on the simulated desktop: saved and confirmed
// windows registered where they stand, the shown window of a restored slot, the live
// slots the store saves from, and the proofs, warnings and counts it hands back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "registration_fixture.h"

namespace pivora {
namespace {

using Lines = std::vector<std::string>;

// Each bridge call in the tests below goes through onWorker, and the helpers hand its result back
// to the test. A test arranges the windows, calls settle(), makes the one call it is about, and
// then checks four things that must agree: the answer, the registrations, the log lines and the
// published snapshots.
class RestoreTest : public RegistrationFixture {
protected:
    RestoreTest() {
        addApp(mailPid, "Mail");
        addApp(notesPid, "Notes");
    }

    // The window as the store saved it, with the live element it was proven to be.
    RestorePlan::Window saved(std::uint32_t number) {
        // The launch time is fixed and the number is the window's own, so saved(n) gives the same
        // saved part each time. Tests can therefore build it a second time and compare it with
        // what the bridge returned.
        const Element element = desktop.windowElement(number);
        return {SavedWindow{.bundleID = "app", .pid = element.pid, .launchTime = 1'700'000'000, .windowID = number},
                element};
    }

    // The order of the numbers becomes the order in the slot. With currentKnown false the index is
    // still passed along, but the bridge has to find the shown window by itself; the index is then
    // what the model keeps if that fails.
    RestorePlan::Slot planned(const SlotKey& key, const std::vector<std::uint32_t>& numbers, int current,
                              bool currentKnown = true) {
        RestorePlan::Slot slot{key.display, key.slot.rawValue, current, {}, currentKnown};
        for (const std::uint32_t number : numbers) slot.windows.push_back(saved(number));
        return slot;
    }

    // Fills just the restore list of the plan. The answer pairs the id of each new registration
    // with the saved window it came from, so a window that was skipped or refused has no pair.
    std::vector<std::pair<Uuid, SavedWindow>> restore(std::vector<RestorePlan::Slot> slots) {
        RestorePlan plan;
        plan.restore = std::move(slots);
        return onWorker([&] { return manager->restoreBridge().restoreRegistrations(plan); });
    }

    std::vector<LiveSlot> liveSlots() {
        return onWorker([&] { return manager->restoreBridge().liveSlots(); });
    }

    // Joins the titles without a separator, so one string checks both membership and order:
    // windows A and B with C inserted at the top read "CAB".
    std::string titles(const SlotKey& key) {
        std::string joined;
        for (const auto& entry : entries(key)) joined += entry->title;
        return joined;
    }

    // Forgets what the arrangement logged, published and requested.
    void settle() {
        // Must come after the arrangement and before the call under test. The tests compare whole
        // lists of lines and snapshots, so anything left over from opening or registering windows
        // would be counted as the call's own.
        takeLines();
        takeSnapshots();
        desktop.clearRequests();
    }
};

// ---- Launch restore ----

TEST_F(RestoreTest, RegistersThePlannedWindowsWhereTheyStandAndWatchesThem) {
    addApp(300, "");  // a process without a name of its own
    const auto inbox = openWindow(mailPid, {.title = "Inbox", .frame = {100, 100, 800, 600}});
    const auto drafts = openWindow(mailPid, {.title = "Drafts"});
    const auto ideas = openWindow(notesPid, {.title = "Ideas"});
    const auto console = openWindow(300, {.title = "Console"});
    settle();

    // Index 1 on the left picks Drafts rather than the first window, so a restore that ignored the
    // planned index would fail the checks on the ▶ mark and on isCurrent.
    const auto restored = restore({planned(left, {inbox, drafts}, 1), planned(right, {ideas, console}, 0)});

    const auto leftEntries = entries(left);
    const auto rightEntries = entries(right);
    ASSERT_EQ(leftEntries.size(), 2u);
    ASSERT_EQ(rightEntries.size(), 2u);
    ASSERT_EQ(restored.size(), 4u);
    // Pairs are expected in plan order: slot by slot, and within a slot in the order of its
    // windows. Each id must be that of the entry now standing at the same position.
    const std::vector<std::pair<Uuid, SavedWindow>> expected{{leftEntries[0]->id, saved(inbox).saved},
                                                             {leftEntries[1]->id, saved(drafts).saved},
                                                             {rightEntries[0]->id, saved(ideas).saved},
                                                             {rightEntries[1]->id, saved(console).saved}};
    EXPECT_EQ(restored, expected);
    EXPECT_EQ(titles(left), "InboxDrafts");
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{}) << "nothing is moved, sized or raised";
    EXPECT_EQ(desktop.window(inbox)->frame, (Rect{100, 100, 800, 600}));
    // The generation counts switches, and a restore is not one, even though it decides which
    // window each slot shows.
    EXPECT_EQ(manager->model().generation(), 0);
    // This is the complete log of the call: one model line for all four windows, and no RESTORE
    // line, since the plan knew the shown windows. The process with the empty name appears as "pid
    // 300".
    EXPECT_EQ(takeLines(), Lines{"MODEL Left=[Mail, ▶Mail] | Right=[▶Notes, pid 300] | invariant=OK"});
    const auto published = takeSnapshots();
    // One snapshot covers the whole plan, so a reader of the snapshots does not see a half
    // restored arrangement.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].slots.at(left).at(1).label, "Mail — Drafts");
    EXPECT_TRUE(published[0].slots.at(left).at(1).isCurrent);

    desktop.close(drafts);
    // An empty block, waited for, lets the worker finish what the close had already queued there.
    // Without it the log could be read before the CLOSED line is written.
    onWorker([] {});
    EXPECT_EQ(startingWith(takeLines(), "CLOSED Left: ").size(), 1u) << "a restored window is watched";
}

// With three windows the valid indexes are 0 to 2: a planned 7 becomes 2, -1 becomes 0, and 1
// stays as it is.
TEST_F(RestoreTest, ThePlannedShownIndexIsClampedToTheRestoredWindows) {
    const auto a = openWindow(mailPid);
    const auto b = openWindow(mailPid);
    const auto c = openWindow(mailPid);
    const struct {
        int planned;
        std::int64_t current;
    } cases[] = {{7, 2}, {-1, 0}, {1, 1}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.planned);
        // Needed in each round: a restore is refused while the model holds any registration, so
        // the second case would otherwise register nothing and check the result of the first. The
        // desktop windows stay open and are used again.
        onWorker([&] { manager->model().clearAll(); });

        restore({planned(left, {a, b, c}, each.planned)});

        EXPECT_EQ(current(left), each.current);
    }
}

// The refusal covers the whole plan. Left, the slot to be restored, is empty here; a single window
// in another slot, even a hidden one, is enough to stop it.
TEST_F(RestoreTest, IsRefusedWhileAnySlotHoldsAWindow) {
    const auto inbox = openWindow(mailPid);
    registerWindow({"main", SlotID{3}}, openWindow(notesPid), "Notes");  // a slot the layout hides
    settle();

    // No pair comes back, so the caller can tell that none of its saved windows became a
    // registration.
    EXPECT_EQ(restore({planned(left, {inbox}, 0)}), (std::vector<std::pair<Uuid, SavedWindow>>{}));

    EXPECT_EQ(takeLines(), Lines{"RESTORE: skipped — registrations already exist"});
    EXPECT_EQ(entries(left).size(), 0u);
    EXPECT_EQ(takeSnapshots().size(), 0u);
}

// Right is planned with Drafts and Ideas and shows index 1. Drafts already went to Left, so Ideas
// is the one window left there and the shown index ends at 0. Three of the four planned windows
// are returned, and the skip leaves no line in the log.
TEST_F(RestoreTest, AWindowRegisteredAlreadyIsSkippedQuietly) {
    const auto inbox = openWindow(mailPid, {.title = "Inbox"});
    const auto drafts = openWindow(mailPid, {.title = "Drafts"});
    const auto ideas = openWindow(notesPid, {.title = "Ideas"});
    settle();

    // Drafts again in the second slot: it was added by this very call.
    const auto restored = restore({planned(left, {inbox, drafts}, 0), planned(right, {drafts, ideas}, 1)});

    EXPECT_EQ(restored.size(), 3u);
    EXPECT_EQ(titles(left), "InboxDrafts");
    EXPECT_EQ(titles(right), "Ideas");
    EXPECT_EQ(current(right), 0);
    EXPECT_EQ(takeLines(), Lines{"MODEL Left=[▶Mail, Mail] | Right=[▶Notes] | invariant=OK"});
}

// ---- The shown window when the plan does not know it ----

struct FrontCase {
    const char* name;
    std::vector<Rect> frames;   // the slot's three windows, opened in order: the last is in front
    std::optional<Rect> cover;  // another application's window opened after them
    // The only line starting with "RESTORE: " that the call may write. Positions in it count from
    // 1, so "[3]" is index 2 in the field below.
    const char* line;
    std::optional<std::int64_t> shown;  // nothing: undetermined
};

class FrontWindowTest : public RestoreTest, public ::testing::WithParamInterface<FrontCase> {};

// A window counts as in front if it is the one found at its own centre. Exactly one window of the
// slot must pass; with none or several the shown window stays unknown.
TEST_P(FrontWindowTest, TheOneWindowInFrontAtItsCentreIsShown) {
    std::vector<std::uint32_t> numbers;
    // The planned order equals the opening order, so index 2 is the window opened last. The
    // planned index 0 passed below differs from it, so showing the front window cannot be mistaken
    // for keeping the plan.
    for (const Rect& frame : GetParam().frames) numbers.push_back(openWindow(mailPid, {.frame = frame}));
    if (GetParam().cover) openWindow(notesPid, {.frame = *GetParam().cover});
    // The saved numbers prove it, not the elements'.
    desktop.setWindowNumbersHidden(true);
    settle();

    restore({planned(left, numbers, 0, false)});

    EXPECT_EQ(startingWith(takeLines(), "RESTORE: "), Lines{GetParam().line});
    const auto published = takeSnapshots();
    ASSERT_EQ(published.size(), 1u);
    const auto& items = published[0].slots.at(left);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An empty optional equals no index, so in the undetermined cases this demands that no
        // item at all is marked as current.
        EXPECT_EQ(items[i].isCurrent, GetParam().shown == static_cast<std::int64_t>(i)) << i;
    }
    const auto live = liveSlots();
    ASSERT_EQ(live.size(), 1u);
    // Unknown is kept apart from the index: the store is given -1, so it does not save a guess,
    // while the model's own index stays at the planned 0.
    EXPECT_EQ(live[0].current, GetParam().shown.value_or(-1));
    // An undetermined slot keeps the planned index.
    EXPECT_EQ(current(left), GetParam().shown.value_or(0));
}

// The centre is (480, 540), which every window of this frame shares, so just the frontmost of them
// is found there.
const Rect leftSlot{0, 0, 960, 1080};

// The covering window spans 380 to 580 by 440 to 640 and so hides the centre (480, 540) of all
// three. In TwoInFront the second window's centre is (300, 300), outside the third, which starts
// at 400; the third's centre is (680, 740). Both are found at their own centre. The first is not,
// as the third lies over (480, 540).
INSTANTIATE_TEST_SUITE_P(
    Plans, FrontWindowTest,
    ::testing::Values(FrontCase{"FrontProven",
                                {leftSlot, leftSlot, leftSlot},
                                std::nullopt,
                                "RESTORE: Left shown window not restored — [3] is in front, shown",
                                2},
                      // The slot's front window lies behind the other application's at its centre.
                      FrontCase{"CoveredCentreIsNoHit",
                                {leftSlot, leftSlot, leftSlot},
                                Rect{380, 440, 200, 200},
                                "RESTORE: Left shown window not restored — front not provable, shown window unknown",
                                std::nullopt},
                      // The second and third are each in front at their own centre.
                      FrontCase{"TwoInFront",
                                {leftSlot, {0, 0, 600, 600}, {400, 400, 560, 680}},
                                std::nullopt,
                                "RESTORE: Left shown window not restored — front not provable, shown window unknown",
                                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Confirmed restore candidates ----

struct Candidate {
    char window;  // 'A' to 'D'
    int slot;     // 0 Left, 1 Right
    // Counts from 0 and is the position the window is inserted at. Without one it is appended; an
    // index equal to the number of windows appends too, and a larger one is refused.
    std::optional<std::size_t> index = std::nullopt;
    // Takes effect only if the slot was empty before the call; a slot that already shows a window
    // goes on showing it.
    bool makeCurrent = false;
};

struct ConfirmedCase {
    const char* name;
    std::vector<Candidate> candidates;
    // One answer per candidate, in the order they were given: true if it was registered.
    std::vector<bool> answers;
    const char* left;  // titles in slot order
    const char* right;
    // Index of the shown window after the call, not a window's identity: it has to move when
    // something is inserted before that window. An empty slot reads 0.
    std::int64_t leftShown;
    std::int64_t rightShown;
    Lines lines;
};

class ConfirmedTest : public RestoreTest, public ::testing::WithParamInterface<ConfirmedCase> {};

// Left holds Mail's A and B and shows A; Notes' C and D are open, Right is empty.
TEST_P(ConfirmedTest, RegistersWhereTheUserConfirmed) {
    std::unordered_map<char, std::uint32_t> windows;
    for (const char name : {'A', 'B'}) {
        windows[name] = openWindow(mailPid, {.title = std::string(1, name)});
        registerWindow(left, windows[name], "Mail");
    }
    for (const char name : {'C', 'D'}) windows[name] = openWindow(notesPid, {.title = std::string(1, name)});
    settle();

    std::vector<RestoreBridge::ConfirmedCandidate> candidates;
    for (const Candidate& each : GetParam().candidates) {
        const Element element = desktop.windowElement(windows.at(each.window));
        candidates.push_back({each.slot == 0 ? left : right, element, element.pid, each.index, each.makeCurrent});
    }
    // All candidates go in one call, because the outcome of one bears on those after it: a
    // registered window cannot be taken twice, and a refused index closes its slot for the rest of
    // the call.
    const auto answers = onWorker([&] { return manager->restoreBridge().addConfirmedRegistrations(candidates); });

    EXPECT_EQ(answers, GetParam().answers);
    EXPECT_EQ(titles(left), GetParam().left);
    EXPECT_EQ(titles(right), GetParam().right);
    EXPECT_EQ(current(left), GetParam().leftShown);
    EXPECT_EQ(current(right), GetParam().rightShown);
    EXPECT_EQ(startingWith(takeLines(), "RESTORE CONFIRMED: "), GetParam().lines);
    // A call that registers nothing must not publish; otherwise one snapshot covers the batch,
    // however many were accepted or refused.
    const bool registered = std::find(answers.begin(), answers.end(), true) != answers.end();
    EXPECT_EQ(takeSnapshots().size(), registered ? 1u : 0u);
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{});
}

// Process 200 is Notes, so this is the refusal of C or D in Left. The text is the same whether the
// window was taken already or the index no longer fits.
const char* const leftRefused = "RESTORE CONFIRMED: Left pid=200 refused — already registered or slot changed";

// In the second case index 3 does not fit Left's two windows. D is then refused there even without
// an index, yet accepted in Right: the block is per slot, and a refused window remains free.
// Inserting C at the top moves A from 0 to 1, and the shown index follows it. "[1/3]" gives the
// position counted from 1 and the slot's size after the insertion.
INSTANTIATE_TEST_SUITE_P(
    Candidates, ConfirmedTest,
    ::testing::Values(ConfirmedCase{"IndexAtTheEndAppends",
                                    {{'C', 0, 2}},
                                    {true},
                                    "ABC",
                                    "",
                                    0,
                                    0,
                                    {"RESTORE CONFIRMED: Left [3/3] Notes pid=200"}},
                      ConfirmedCase{"IndexPastTheEndRefusesTheRestOfTheSlot",
                                    {{'C', 0, 3}, {'D', 0}, {'D', 1}},
                                    {false, false, true},
                                    "AB",
                                    "D",
                                    0,
                                    0,
                                    {leftRefused, leftRefused, "RESTORE CONFIRMED: Right [1/1] Notes pid=200"}},
                      ConfirmedCase{"InsertAtTheTopKeepsTheShownWindow",
                                    {{'C', 0, 0}},
                                    {true},
                                    "CAB",
                                    "",
                                    1,
                                    0,
                                    {"RESTORE CONFIRMED: Left [1/3] Notes pid=200"}},
                      ConfirmedCase{"AWindowRegisteredAlreadyIsRefused",
                                    {{'A', 1}},
                                    {false},
                                    "AB",
                                    "",
                                    0,
                                    0,
                                    {"RESTORE CONFIRMED: Right pid=100 refused — already registered or slot changed"}},
                      ConfirmedCase{"AWindowOfAnEarlierCandidateIsRefused",
                                    {{'C', 1}, {'C', 0}},
                                    {true, false},
                                    "AB",
                                    "C",
                                    0,
                                    0,
                                    {"RESTORE CONFIRMED: Right [1/1] Notes pid=200", leftRefused}},
                      ConfirmedCase{"AFilledSlotKeepsItsShownWindow",
                                    {{'C', 0, std::nullopt, true}},
                                    {true},
                                    "ABC",
                                    "",
                                    0,
                                    0,
                                    {"RESTORE CONFIRMED: Left [3/3] Notes pid=200"}},
                      ConfirmedCase{"AnEmptySlotShowsTheWindowToShow",
                                    {{'C', 1}, {'D', 1, std::nullopt, true}},
                                    {true, true},
                                    "AB",
                                    "CD",
                                    0,
                                    1,
                                    {"RESTORE CONFIRMED: Right [1/1] Notes pid=200",
                                     "RESTORE CONFIRMED: Right [2/2] Notes pid=200"}},
                      // D goes in before C, which the insertion would keep shown.
                      ConfirmedCase{"AnEmptySlotWithoutOneToShowShowsItsFirst",
                                    {{'C', 1}, {'D', 1, 0}},
                                    {true, true},
                                    "AB",
                                    "DC",
                                    0,
                                    0,
                                    {"RESTORE CONFIRMED: Right [1/1] Notes pid=200",
                                     "RESTORE CONFIRMED: Right [1/2] Notes pid=200"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The store's view and findings ----

TEST_F(RestoreTest, LiveSlotsListEverySlotWithWindowsAndReadTheirFramesAnew) {
    // Lists what the store would save: slots the layout hides are included, empty ones are not,
    // and a window without a proof is listed with none rather than dropped.
    const Rect inboxFrame{10, 20, 800, 600};
    const auto inbox = openWindow(mailPid, {.frame = inboxFrame});
    const auto drafts = openWindow(mailPid);
    const SlotKey hidden{"main", SlotID{3}};
    const auto inboxEntry = registerWindow(left, inbox, "Mail");
    const auto draftsEntry = registerWindow(left, drafts, "Mail");
    const auto ideasEntry = registerWindow(hidden, openWindow(notesPid), "Notes");
    const WindowProof proof{inbox, mailPid, 1'700'000'000.0, "unique frame"};
    // Showing index 1 sets Left apart from the hidden slot, which stays at 0. Just one of the two
    // Mail windows gets a proof, so a proof handed to the wrong item would show.
    onWorker([&] {
        inboxEntry->proof = proof;
        model().setCurrent(left, 1);
    });

    const auto live = liveSlots();

    ASSERT_EQ(live.size(), 2u) << "the empty Right slot is left out";
    EXPECT_EQ(live[0].display, "main");
    EXPECT_EQ(live[0].slot, 0);
    EXPECT_EQ(live[0].current, 1);
    ASSERT_EQ(live[0].items.size(), 2u);
    const LiveSlot::Item& item = live[0].items[0];
    EXPECT_EQ(item.id, inboxEntry->id);
    EXPECT_EQ(item.pid, mailPid);
    EXPECT_EQ(item.frame, inboxFrame);
    EXPECT_EQ(item.proof, proof);
    EXPECT_EQ(live[0].items[1].id, draftsEntry->id);
    EXPECT_EQ(live[0].items[1].proof, std::nullopt);
    EXPECT_EQ(live[1].slot, 3);
    EXPECT_EQ(live[1].current, 0);
    EXPECT_EQ(live[1].items.at(0).id, ideasEntry->id);

    // Only the position changes. The item keeps the frame it was built with, while currentFrame()
    // asks the window again; matchesElement() still recognises the moved window and tells it from
    // another one of the same application.
    const Rect moved{300, 200, 800, 600};
    desktop.move(inbox, moved);
    onWorker([&] {
        EXPECT_EQ(item.currentFrame(), moved);
        EXPECT_TRUE(item.matchesElement(desktop.windowElement(inbox)));
        EXPECT_FALSE(item.matchesElement(desktop.windowElement(drafts)));
    });
    EXPECT_EQ(item.frame, inboxFrame) << "read when the list was built";
}

// Four proofs are offered and one is taken. The others fail for different reasons: the
// registration has a proof already, the proof names another process, or no registration has that
// id.
TEST_F(RestoreTest, ProofsGoOnlyToRegistrationsWithoutOneOfTheSameProcess) {
    const auto inbox = openWindow(mailPid);
    const auto drafts = openWindow(mailPid);
    const auto ideas = openWindow(notesPid);
    const auto inboxEntry = registerWindow(left, inbox, "Mail");
    const auto draftsEntry = registerWindow(left, drafts, "Mail");
    const auto ideasEntry = registerWindow(right, ideas, "Notes");
    // Names the window drafts, while the proof offered for the same entry names inbox, so an
    // overwrite could not go unnoticed.
    const WindowProof kept{drafts, mailPid, std::nullopt, "unique frame"};
    onWorker([&] { draftsEntry->proof = kept; });
    settle();

    const WindowProof found{inbox, mailPid, 1'700'000'000.0, "front of stack (hit-test)"};
    const std::unordered_map<Uuid, WindowProof> proofs{
        {inboxEntry->id, found},
        {draftsEntry->id, {inbox, mailPid, std::nullopt, "unique frame"}},
        {ideasEntry->id, {ideas, mailPid, std::nullopt, "unique frame"}},  // another process's
        {Uuid::generate(), {ideas, notesPid, std::nullopt, "unique frame"}},
    };
    onWorker([&] { manager->restoreBridge().attachProofs(proofs); });

    // Comparing the full log shows that the three proofs not taken are passed over without a line.
    // The text in brackets is the proof's own account of how it was found.
    EXPECT_EQ(takeLines(),
              Lines{"IDENTITY: Mail pid=100 CG#" + std::to_string(inbox) + " proven (front of stack (hit-test))"});
    EXPECT_EQ(inboxEntry->proof, found);
    EXPECT_EQ(draftsEntry->proof, kept);
    EXPECT_EQ(ideasEntry->proof, std::nullopt);
    // Attaching a proof alone publishes nothing, unlike a changed warning or count.
    EXPECT_EQ(takeSnapshots().size(), 0u);
}

// Each call replaces the whole set of warnings: the same map again publishes nothing, and an empty
// map clears the warning that was there.
TEST_F(RestoreTest, PersistWarningsArePublishedWhenTheyChange) {
    const auto inboxEntry = registerWindow(left, openWindow(mailPid), "Mail");
    registerWindow(left, openWindow(mailPid), "Mail");
    settle();
    const std::unordered_map<Uuid, std::string> warnings{{inboxEntry->id, "not saved: no proof"}};

    onWorker([&] { manager->restoreBridge().setPersistWarnings(warnings); });
    auto published = takeSnapshots();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].slots.at(left).at(0).persistWarning, "not saved: no proof");
    // The neighbour from the same application has no warning, since they are matched by
    // registration id.
    EXPECT_EQ(published[0].slots.at(left).at(1).persistWarning, std::nullopt);

    onWorker([&] { manager->restoreBridge().setPersistWarnings(warnings); });
    EXPECT_EQ(takeSnapshots().size(), 0u) << "unchanged";

    onWorker([&] { manager->restoreBridge().setPersistWarnings({}); });
    published = takeSnapshots();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].slots.at(left).at(0).persistWarning, std::nullopt);
}

TEST_F(RestoreTest, UnrestoredCountsAreSummedPerSlotAndPublishedWhenTheyChange) {
    // Returns just the snapshots of this one call, so their number tells whether the call changed
    // anything.
    const auto set = [&](std::vector<RegistrationStore::UnrestoredCount> counts) {
        onWorker([&] { manager->restoreBridge().setUnrestored(counts); });
        return takeSnapshots();
    };

    // The two entries for slot 0 add up to 2 + 3 = 5. The sums 0 and -1 of the other slots are not
    // positive and leave no key in the map.
    auto published = set({{"main", 0, 2}, {"main", 0, 3}, {"main", 1, 0}, {"main", 2, -1}});
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].unrestored, (std::unordered_map<SlotKey, int>{{left, 5}}));

    // The comparison is made on the sums: a single entry of 5 equals the earlier 2 and 3, so
    // nothing is published.
    EXPECT_EQ(set({{"main", 0, 5}}).size(), 0u) << "the same counts";

    // An empty list removes the earlier counts, and that is a change to publish.
    published = set({});
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].unrestored, (std::unordered_map<SlotKey, int>{}));
}

}  // namespace
}  // namespace pivora
