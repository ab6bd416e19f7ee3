// Registration on the simulated desktop: placing a window on its slot and rechecking it,
// windows that refuse the slot's frame, registering a window that is registered already,
// the identity proof, the original-place hook, the register shortcut and realigning.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "registration_fixture.h"

namespace pivora {
namespace {

using Lines = std::vector<std::string>;

using namespace std::chrono_literals;

// Base of every suite below: it adds the two-step recheck helper to the fixture, and the
// parameterised suites derive from it to share the simulated desktop, manager and clock. Time
// moves only through advance, so a test decides itself whether a pending recheck has run when it
// looks at the results.
class RegistrationTest : public RegistrationFixture {
protected:
    // Runs both rechecks a registration can make, each at its own +80 ms.
    void runRechecks() {
        // The second recheck follows the realign made by the first, so its 80 ms count from there
        // and not from the registration. A window found right at the first step leaves the second
        // advance with nothing to do.
        advance(80ms);
        advance(80ms);
    }
};

// Follows one registration from start to end: requests sent to the desktop, log lines, published
// snapshot, change counter, and then the delayed recheck. The later tests compare only the parts
// that differ from this sequence.
TEST_F(RegistrationTest, PlacesTheWindowOnItsSlotRaisesItAndRechecksItOnce) {
    addApp(mailPid, "Mail");
    const auto inbox = openWindow(mailPid, {.title = "Inbox", .frame = {100, 100, 800, 600}});
    desktop.clearRequests();

    registerInto(left, inbox, "Mail", proofOf(inbox, mailPid));

    EXPECT_EQ(desktop.window(inbox)->frame, leftFrame);
    // The position is asked for before and after the resize, and the raise comes last, once the
    // frame is set. The order is part of the comparison. Both moves report back separately, which
    // is why the frame line shows two results for AXPosition and one for AXSize.
    EXPECT_EQ(desktop.requests(),
              (std::vector<SimRequest>{SimRequest::move(inbox, {0, 0}), SimRequest::resize(inbox, {960, 1080}),
                                       SimRequest::move(inbox, {0, 0}), SimRequest::raise(inbox)}));
    // The log puts ‹title› where the window title would stand, while the snapshot label checked
    // below carries the real one, "Inbox". A test window without a title is logged as the bare
    // application name.
    EXPECT_EQ(takeLines(), (Lines{"  frame Mail: target (0,0 960x1080) actual (0,0 960x1080) (AXPosition=0/0 AXSize=0)",
                                  "REGISTER Left [1] via drag+Option: Mail — ‹title›",
                                  "MODEL Left=[▶Mail] | Right=[] | invariant=OK",
                                  "IDENTITY: Mail pid=100 CG#1001 proven (window number)"}));
    const auto published = takeSnapshots();
    ASSERT_EQ(published.size(), 1u);
    ASSERT_EQ(published[0].slots.at(left).size(), 1u);
    const SlotSnapshot::Item& item = published[0].slots.at(left)[0];
    EXPECT_EQ(item.label, "Mail — Inbox");
    EXPECT_TRUE(item.isCurrent);
    EXPECT_EQ(item.warning, std::nullopt);
    // Taking the window in, placing it and attaching its proof together leave the counter at 1. It
    // is read again at the end to show that the recheck adds nothing.
    EXPECT_EQ(manager->model().generation(), 1);

    desktop.clearRequests();
    // 79 ms and then 1 ms pin the delay from both sides: silence just before 80 ms, the line
    // exactly at 80 ms.
    advance(79ms);
    EXPECT_EQ(takeLines(), Lines{});
    advance(1ms);
    EXPECT_EQ(takeLines(), Lines{"PLACEMENT Mail — ‹title›: OK (0,0 960x1080)"});
    advance(5s);
    EXPECT_EQ(takeLines(), Lines{}) << "a placement found right is not checked again";
    // The request list was emptied before the clock moved, so any request here would come from the
    // recheck. A frame that is right is only read, not set again.
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{});
    EXPECT_EQ(takeSnapshots().size(), 0u);
    EXPECT_EQ(manager->model().generation(), 1) << "the recheck leaves the change counter alone";
}

// ---- Windows that do not take the slot's frame ----

struct PlacementCase {
    // Becomes the last part of the generated test name, so it must be unique within the table and
    // hold only letters, digits and underscores.
    const char* name;
    // Describes how the window answers placement: its minimum size, size steps, starting frame and
    // quirks. An empty spec takes the slot's frame exactly.
    SimWindowSpec window;
    // Applied after the registration's results are checked and before the clock moves, so the
    // placement itself succeeded and only the recheck sees the new frame.
    std::optional<Rect> movedByUser;  // before the first recheck
    // Makes every read of the window's size fail from before the registration on. Setting the size
    // still succeeds, so the results show 0 although no frame can be read back.
    bool frameUnreadable;
    // A raw pointer, so the text must outlive the table. Literals do, and so does fitsFrame, a
    // constant at namespace scope.
    const char* frameLine;  // of the registration's placement; "" for none
    // Expected straight after the registration, in the log line, the model and the snapshot alike.
    // Empty means that no warning is set.
    std::optional<std::string> warning;
    Lines placement;  // the rechecks' lines
    // Expected once both rechecks are over. It equals the first warning in each row of the table,
    // as a recheck logs its finding without rewriting the warning.
    std::optional<std::string> finalWarning;
};

class PlacementTest : public RegistrationTest, public ::testing::WithParamInterface<PlacementCase> {};

// Runs one row in two halves: first what the placement reports, then what the rechecks make of it.
// The lines are taken in between, so the PLACEMENT lines compared at the end all come from the
// rechecks.
TEST_P(PlacementTest, WarnsAndRechecksWithAtMostOneRealign) {
    const PlacementCase& c = GetParam();
    addApp(mailPid, "Mail");
    const auto window = openWindow(mailPid, c.window);
    // Must come before the registration, because the placement reads the frame back at once to
    // decide on the warning.
    if (c.frameUnreadable) desktop.failRead(desktop.windowElement(window), Attribute::size, AXError::cannotComplete);

    registerInto(left, window, "Mail");

    const Lines lines = takeLines();
    // Looks at the first character: an empty text means that no frame line is expected at all, not
    // an empty one.
    EXPECT_EQ(startingWith(lines, "  frame"), *c.frameLine ? Lines{c.frameLine} : Lines{});
    // A warning is appended to the REGISTER line itself, so the expected text is put together from
    // the same value the model and the snapshot are compared with.
    EXPECT_EQ(startingWith(lines, "REGISTER"),
              Lines{"REGISTER Left [1] via drag+Option: Mail" + (c.warning ? "  ⚠ " + *c.warning : std::string())});
    EXPECT_EQ(entries(left).at(0)->warning, c.warning);
    // An assertion and not an expectation, so that a wrong warning in the snapshot ends the row
    // before the rechecks run.
    ASSERT_EQ(takeSnapshots().at(0).slots.at(left).at(0).warning, c.warning);

    if (c.movedByUser) desktop.move(window, *c.movedByUser);
    runRechecks();
    // One more second after both rechecks. A third recheck in that time would add a PLACEMENT line
    // and break the comparison below.
    advance(1s);

    EXPECT_EQ(startingWith(takeLines(), "PLACEMENT"), c.placement);
    EXPECT_EQ(entries(left).at(0)->warning, c.finalWarning);
}

// The window reaches 1200 points into a slot of 960, so 240 points lie over the slot to the right.
// The height warning has no such addition. The text is shared with the test of a window hidden
// before its recheck.
const std::string minWidth = "min width 1200 > slot 960 — OVERLAPS OTHER SLOT";
const std::string fitsFrame = "  frame Mail: target (0,0 960x1080) actual (0,0 960x1080) (AXPosition=0/0 AXSize=0)";

// Two tolerances are at work: a position off by 3 points is warned about yet passes the recheck,
// one off by 4 fails both. With steps of 7x23 the best size is 137 × 7 = 959 by 46 × 23 = 1058,
// and one step more would give 966 by 1081, past the slot. The late window settles after 50 ms,
// before the recheck at 80 ms. Only the window moved away is cured by the realign, as the others
// meet the same limit again.
INSTANTIATE_TEST_SUITE_P(
    Windows, PlacementTest,
    ::testing::Values(
        PlacementCase{"Fits", {}, {}, false, fitsFrame.c_str(), {}, {"PLACEMENT Mail: OK (0,0 960x1080)"}, {}},
        // The window manager honours the application's minimum size, so the realign
        // cannot help either.
        PlacementCase{"MinimumWidthWiderThanTheSlot",
                      {.minimumSize = {1200, 0}},
                      {},
                      false,
                      "  frame Mail: target (0,0 960x1080) actual (0,0 1200x1080) (AXPosition=0/0 AXSize=0)",
                      minWidth,
                      {"PLACEMENT Mail: OFF at +80ms — actual (0,0 1200x1080) target (0,0 960x1080) → realign once",
                       "PLACEMENT Mail: STILL OFF after one realign — actual (0,0 1200x1080) target (0,0 960x1080) "
                       "(no further retry)"},
                      minWidth},
        PlacementCase{"MinimumHeightTallerThanTheSlot",
                      {.minimumSize = {0, 1200.5}},
                      {},
                      false,
                      "  frame Mail: target (0,0 960x1080) actual (0,0 960x1200) (AXPosition=0/0 AXSize=0)",
                      "min height 1200 > slot 1080",
                      {"PLACEMENT Mail: OFF at +80ms — actual (0,0 960x1200) target (0,0 960x1080) → realign once",
                       "PLACEMENT Mail: STILL OFF after one realign — actual (0,0 960x1200) target (0,0 960x1080) "
                       "(no further retry)"},
                      "min height 1200 > slot 1080"},
        // A terminal in 7x23 cells comes as near as whole cells allow, and that is right.
        PlacementCase{"ShortOfTheSlotByLessThanOneSizeStep",
                      {.sizeIncrement = {7, 23}},
                      {},
                      false,
                      "  frame Mail: target (0,0 960x1080) actual (0,0 959x1058) (AXPosition=0/0 AXSize=0)",
                      {},
                      {"PLACEMENT Mail: OK (0,0 959x1058)"},
                      {}},
        // Off by more than the warning's 2 points, within the recheck's 3.
        PlacementCase{"LandsThreePointsOff",
                      {.quirks = {.moveOffset = {3, -3}}},
                      {},
                      false,
                      "  frame Mail: target (0,0 960x1080) actual (3,-3 960x1080) (AXPosition=0/0 AXSize=0)",
                      "position off (3,-3 960x1080)",
                      {"PLACEMENT Mail: OK (3,-3 960x1080)"},
                      "position off (3,-3 960x1080)"},
        PlacementCase{"LandsFourPointsOff",
                      {.quirks = {.moveOffset = {0, 4}}},
                      {},
                      false,
                      "  frame Mail: target (0,0 960x1080) actual (0,4 960x1080) (AXPosition=0/0 AXSize=0)",
                      "position off (0,4 960x1080)",
                      {"PLACEMENT Mail: OFF at +80ms — actual (0,4 960x1080) target (0,0 960x1080) → realign once",
                       "PLACEMENT Mail: STILL OFF after one realign — actual (0,4 960x1080) target (0,0 960x1080) "
                       "(no further retry)"},
                      "position off (0,4 960x1080)"},
        // The errors go into the line; the frame read back decides.
        PlacementCase{"MoveRefused",
                      {.frame = {100, 100, 800, 600}, .quirks = {.refuseMove = SimQuirks::MoveRefusal::fails}},
                      {},
                      false,
                      "  frame Mail: target (0,0 960x1080) actual (100,100 960x1080) (AXPosition=-25204/-25204 "
                      "AXSize=0)",
                      "position off (100,100 960x1080)",
                      {"PLACEMENT Mail: OFF at +80ms — actual (100,100 960x1080) target (0,0 960x1080) → realign "
                       "once",
                       "PLACEMENT Mail: STILL OFF after one realign — actual (100,100 960x1080) target (0,0 "
                       "960x1080) (no further retry)"},
                      "position off (100,100 960x1080)"},
        // Read back before the window manager got to it; the recheck finds it right and
        // leaves the warning as the placement set it.
        PlacementCase{"LateEffect",
                      {.frame = {100, 100, 800, 600}, .quirks = {.lateBy = std::chrono::milliseconds(50)}},
                      {},
                      false,
                      "  frame Mail: target (0,0 960x1080) actual (100,100 800x600) (AXPosition=0/0 AXSize=0)",
                      "smaller than slot (100,100 800x600), asked 960x1080; position off (100,100 "
                      "800x600)",
                      {"PLACEMENT Mail: OK (0,0 960x1080)"},
                      "smaller than slot (100,100 800x600), asked 960x1080; position off (100,100 "
                      "800x600)"},
        PlacementCase{"MovedAwayBeforeTheRecheck",
                      {},
                      Rect{500, 500, 700, 400},
                      false,
                      fitsFrame.c_str(),
                      {},
                      {"PLACEMENT Mail: OFF at +80ms — actual (500,500 700x400) target (0,0 960x1080) → realign once",
                       "PLACEMENT Mail: OK after one realign (0,0 960x1080)"},
                      {}},
        PlacementCase{"FrameUnreadable",
                      {},
                      {},
                      true,
                      "",
                      "frame unreadable after resize (AXPosition=0/0 AXSize=0)",
                      {"PLACEMENT Mail: frame unreadable at recheck"},
                      "frame unreadable after resize (AXPosition=0/0 AXSize=0)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LeftMeanwhileCase {
    const char* name;
    // Runs on the worker between the registration and its recheck. It gets the id of the existing
    // registration and the frames, since a move needs both.
    std::function<void(SlotManager&, const Uuid&, const SlotFrames&)> edit;
    // Lines expected after the edit. An empty list means that the recheck of the old registration
    // stayed silent and no other was due.
    Lines placement;
};

class LeftMeanwhileTest : public RegistrationTest, public ::testing::WithParamInterface<LeftMeanwhileCase> {};

// The window cannot fit its slot, so a recheck that still judged it would have to log a line.
// Silence therefore shows that the recheck was dropped and did not merely find everything right.
TEST_P(LeftMeanwhileTest, RecheckOfAWindowThatLeftItsSlotDoesNothing) {
    addApp(mailPid, "Mail");
    // Would be realigned by a recheck that ran.
    const auto window = openWindow(mailPid, {.minimumSize = {1200, 0}});
    registerInto(left, window, "Mail");
    const Uuid id = entries(left).at(0)->id;
    onWorker([&] { GetParam().edit(*manager, id, frames); });
    // Throws away the lines of the registration and of the edit, so that what follows can come
    // only from rechecks.
    takeLines();

    runRechecks();

    EXPECT_EQ(startingWith(takeLines(), "PLACEMENT"), GetParam().placement);
}

// After the move the window sits at 960,0 in the right slot and still has its width of 1200.
// Exactly two lines are expected, both with target 960,0. A recheck left over from the first
// registration would add to them or name the left slot at 0,0.
INSTANTIATE_TEST_SUITE_P(
    Edits, LeftMeanwhileTest,
    ::testing::Values(
        LeftMeanwhileCase{
            "Unregistered", [](SlotManager& m, const Uuid& id, const SlotFrames&) { m.model().remove(id); }, {}},
        // Only the new registration's own recheck runs.
        LeftMeanwhileCase{"MovedToAnotherSlot",
                          [](SlotManager& m, const Uuid& id, const SlotFrames& f) {
                              // SlotID counts from 0, so 1 is the right slot of the display.
                              m.registrar().move(id, {"main", SlotID{1}}, f);
                          },
                          {"PLACEMENT Mail: OFF at +80ms — actual (960,0 1200x1080) target (960,0 960x1080) → realign "
                           "once",
                           "PLACEMENT Mail: STILL OFF after one realign — actual (960,0 1200x1080) target (960,0 "
                           "960x1080) (no further retry)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, RecheckPassesOverAWindowItsApplicationHidMeanwhile) {
    addApp(mailPid, "Mail");
    // Would be realigned, and found still off, by a recheck that judged it.
    const auto window = openWindow(mailPid, {.minimumSize = {1200, 0}});
    registerInto(left, window, "Mail");
    // Hidden only after the registration, so the warning about its width is already set and the
    // recheck is still pending.
    desktop.setWithdrawn(window, true);
    desktop.clearRequests();
    takeLines();

    runRechecks();
    advance(1s);

    EXPECT_EQ(startingWith(takeLines(), "PLACEMENT"), Lines{});
    // Without the check for a hidden window, the recheck would see the width of 1200 and send the
    // requests of a realign.
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{}) << "no placement of a hidden window";
    EXPECT_EQ(entries(left).at(0)->warning, minWidth) << "the registration's warning waits for the next placement";
}

// ---- A window that is registered already ----

TEST_F(RegistrationTest, RegisteringAgainIntoItsOwnSlotMovesItToTheEndWithItsProofKept) {
    addApp(mailPid, "Mail");
    addApp(notesPid, "Notes");
    const auto mail = openWindow(mailPid);
    // Only this first registration comes with a proof. The second one below has none, which makes
    // the kept proof visible.
    registerInto(left, mail, "Mail", proofOf(mail, mailPid));
    registerInto(left, openWindow(notesPid), "Notes");
    // Remembered to show that registering again makes a new entry. An id taken before that no
    // longer names the window's registration.
    const Uuid before = entries(left).at(0)->id;
    takeLines();
    takeSnapshots();

    // The window is taken out first and then appended: Mail leaves index 0, Notes moves up to it,
    // and Mail comes back as index 1, the one shown.
    registerInto(left, mail, "Mail");

    EXPECT_EQ(appNames(left), (std::vector<std::string>{"Notes", "Mail"}));
    EXPECT_EQ(current(left), 1);
    const auto entry = entries(left).at(1);
    EXPECT_NE(entry->id, before);
    // The old entry is gone by now, so its proof must have been handed to the new one. The call
    // itself supplied none.
    EXPECT_EQ(entry->proof, proofOf(mail, mailPid).proof);
    EXPECT_EQ(takeLines(),
              (Lines{"REGISTER: window was in Left slot [1], removed before assigning to Left", fitsFrame,
                     "REGISTER Left [2] via drag+Option: Mail", "MODEL Left=[Notes, ▶Mail] | Right=[] | invariant=OK",
                     "IDENTITY: Mail pid=100 CG#1001 kept (no proof in this test)"}));
    // Taking out and putting in are published as one step, so a reader of the snapshots does not
    // see the slot without the window.
    EXPECT_EQ(takeSnapshots().size(), 1u);
}

TEST_F(RegistrationTest, RegisteringAWindowOfAnotherSlotTakesItOutThere) {
    addApp(mailPid, "Mail");
    addApp(notesPid, "Notes");
    registerInto(right, openWindow(mailPid), "Mail");
    const auto notes = openWindow(notesPid);
    registerInto(right, notes, "Notes");
    // The test needs the window that leaves to be the shown one. Otherwise its removal would not
    // force the slot to choose another.
    ASSERT_EQ(current(right), 1);
    takeLines();

    registerInto(left, notes, "Notes");

    EXPECT_EQ(appNames(right), std::vector<std::string>{"Mail"});
    EXPECT_EQ(current(right), 0) << "the window before it takes over as the new last one";
    EXPECT_EQ(appNames(left), std::vector<std::string>{"Notes"});
    EXPECT_EQ(desktop.window(notes)->frame, leftFrame);
    // The position in the log counts from 1: Notes had index 1 in the right slot and is reported
    // as [2].
    EXPECT_EQ(startingWith(takeLines(), "REGISTER"),
              (Lines{"REGISTER: window was in Right slot [2], removed before assigning to Left",
                     "REGISTER Left [1] via drag+Option: Notes"}));
}

// ---- Refused windows ----

struct RefusedCase {
    const char* name;
    SimWindowSpec window;
    // The whole log of the attempt. The test compares all lines and not just those starting with
    // REGISTER.
    const char* line;
};

class RefusedTest : public RegistrationTest, public ::testing::WithParamInterface<RefusedCase> {};

// A valid proof is passed on purpose. The refusal comes without an IDENTITY line, as there is no
// registration the proof could be attached to.
TEST_P(RefusedTest, IsNotRegisteredAndNothingIsPublished) {
    addApp(mailPid, "Mail");
    const auto window = openWindow(mailPid, GetParam().window);
    desktop.clearRequests();

    registerInto(left, window, "Mail", proofOf(window, mailPid));

    EXPECT_EQ(takeLines(), Lines{GetParam().line});
    EXPECT_TRUE(entries(left).empty());
    EXPECT_EQ(takeSnapshots().size(), 0u);
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{});
    // The same value as after the accepted registration in the first test, so the counter does not
    // tell a refusal from a registration. The empty slot and the missing snapshot do.
    EXPECT_EQ(manager->model().generation(), 1);
}

// Each spec fails for one reason alone, so each row ties one property to the text that names it.
// For the subrole the text also quotes the value found.
INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusedTest,
    ::testing::Values(RefusedCase{"Minimised", {.minimized = true}, "REGISTER Left: rejected Mail window — minimized"},
                      RefusedCase{"FullScreen",
                                  {.fullScreen = true},
                                  "REGISTER Left: rejected Mail window — fullscreen window excluded"},
                      RefusedCase{"Dialog",
                                  {.subrole = "AXDialog"},
                                  "REGISTER Left: rejected Mail window — subrole=AXDialog (panel/sheet/dialog "
                                  "excluded)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The frames passed here cover the left and the right slot only. With no target frame there is
// nothing to place the window on, so it must be refused before any request goes out.
TEST_F(RegistrationTest, ASlotMissingFromTheFramesIsRefusedRatherThanShrinkingTheWindow) {
    addApp(mailPid, "Mail");
    const auto window = openWindow(mailPid, {.frame = {100, 100, 800, 600}});
    const Element element = desktop.windowElement(window);
    desktop.clearRequests();

    onWorker([&] {
        // Calls the registrar directly with the plain frames. SlotID{2} is the third slot counted
        // from 0 and is therefore logged as Slot3.
        manager->registrar().registerWindow(element, mailPid, "Mail", {"main", SlotID{2}}, frames, "drag+Option",
                                            proofOf(window, mailPid));
    });

    EXPECT_EQ(takeLines(), Lines{"REGISTER Slot3(hidden): rejected Mail window — slot not visible"});
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{});
    EXPECT_EQ(takeSnapshots().size(), 0u);
}

// Joins two conditions: a window registered in Right is refused for Left, and Left does not know
// which of its windows is shown. The refusal must neither remove the old registration nor settle
// the open question in Left.
TEST_F(RegistrationTest, ARegisteredWindowRefusedNowKeepsItsRegistrationAndTheSlotStaysUndetermined) {
    addApp(mailPid, "Mail");
    addApp(notesPid, "Notes");
    const auto mail = openWindow(mailPid);
    registerInto(right, mail, "Mail", proofOf(mail, mailPid));
    registerInto(left, openWindow(notesPid), "Notes");
    onWorker([&] { model().setCurrentUnknown(left); });
    const Uuid id = entries(right).at(0)->id;
    // Minimised after it was registered. What counts is the state at the moment of the new
    // attempt, not the one at the first registration.
    desktop.setMinimized(mail, true);
    takeLines();
    takeSnapshots();

    registerInto(left, mail, "Mail");

    // The identity steps still apply to the registration the window has.
    EXPECT_EQ(takeLines(), (Lines{"REGISTER Left: rejected Mail window — minimized",
                                  "IDENTITY: Mail pid=100 CG#1001 kept (no proof in this test)"}));
    ASSERT_EQ(entries(right).size(), 1u);
    // The same id shows that the entry was left in place. Had it been removed and added again, it
    // would carry a new one, as in the test of registering again into the same slot.
    EXPECT_EQ(entries(right).at(0)->id, id);
    EXPECT_EQ(appNames(left), std::vector<std::string>{"Notes"});
    EXPECT_EQ(takeSnapshots().size(), 0u);

    // The refusal published nothing, so a snapshot is requested by hand to see what Left would
    // report.
    publish();
    EXPECT_FALSE(takeSnapshots().at(0).slots.at(left).at(0).isCurrent) << "no window was registered into Left";
}

// Counterpart to the refusal above: an accepted registration does settle the slot. The new window
// becomes the shown one, and the window that was there before is marked as not shown.
TEST_F(RegistrationTest, RegistrationSettlesTheShownWindowOfAnUndeterminedSlot) {
    addApp(mailPid, "Mail");
    addApp(notesPid, "Notes");
    registerInto(left, openWindow(notesPid), "Notes");
    onWorker([&] { model().setCurrentUnknown(left); });
    // Drops the snapshots taken so far, so that the first one read below is that of the second
    // registration.
    takeSnapshots();

    registerInto(left, openWindow(mailPid), "Mail");

    const auto items = takeSnapshots().at(0).slots.at(left);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].isCurrent);
    EXPECT_TRUE(items[1].isCurrent);
}

// ---- The identity proof ----

struct IdentityCase {
    const char* name;
    // Two levels of absence differ here. An empty value means the window was not registered
    // before, while a result holding no proof means it was registered without one.
    std::optional<RegistrationMatcher::ProveResult> earlier;  // a registration in Right first
    // What the new registration brings: a proof or none, with a text. The text names the method
    // when there is a proof and the reason when there is none.
    RegistrationMatcher::ProveResult proven;
    Lines identity;
    // The proof the new entry holds in the end, empty if none was accepted.
    std::optional<WindowProof> attached;
};

class IdentityTest : public RegistrationTest, public ::testing::WithParamInterface<IdentityCase> {};

// If a row asks for it, the window is first registered in Right, so that the registration in Left
// finds an earlier proof to weigh against the new one. Whatever the outcome, the window stays
// registered and only the attached proof differs.
TEST_P(IdentityTest, ChoosesTheProofOrNone) {
    const IdentityCase& c = GetParam();
    addApp(mailPid, "Mail");
    const auto window = openWindow(mailPid);
    // The table's proofs are written for window 1001 before any window exists. If the desktop
    // numbered its windows differently, the rows would test something else, so the test stops
    // here.
    ASSERT_EQ(window, 1001u);
    if (c.earlier) registerInto(right, window, "Mail", *c.earlier);
    takeLines();

    registerInto(left, window, "Mail", c.proven);

    EXPECT_EQ(startingWith(takeLines(), "IDENTITY"), c.identity);
    ASSERT_EQ(entries(left).size(), 1u) << "the registration stands whatever the proof";
    EXPECT_EQ(entries(left).at(0)->proof, c.attached);
}

// Process 100 is the one mailPid stands for in the expected lines. These two proofs name the same
// window and process and differ in the method text.
const auto byNumber = proofOf(1001, 100);
const auto byFrame = proofOf(1001, 100, "unique frame");

// A new proof wins if it names this process, and an earlier one is carried over if the new attempt
// has none. If both exist but name different windows, such as 1001 and 1002, neither is kept. A
// proof naming process 999 for a window of process 100 is dropped, and its method text then stands
// in the line as the reason.
INSTANTIATE_TEST_SUITE_P(
    Proofs, IdentityTest,
    ::testing::Values(
        IdentityCase{
            "NewProof", {}, byNumber, {"IDENTITY: Mail pid=100 CG#1001 proven (window number)"}, byNumber.proof},
        IdentityCase{"NoProofAtAll",
                     {},
                     {std::nullopt, "AX window not listed"},
                     {"IDENTITY: Mail pid=100 not proven at registration — AX window not listed"},
                     {}},
        IdentityCase{"EarlierProofCarriedOver",
                     byFrame,
                     {std::nullopt, "moved between slots"},
                     {"IDENTITY: Mail pid=100 CG#1001 kept (moved between slots)"},
                     byFrame.proof},
        IdentityCase{"NewProofOfTheSameWindowWins",
                     byFrame,
                     byNumber,
                     {"IDENTITY: Mail pid=100 CG#1001 proven (window number)"},
                     byNumber.proof},
        IdentityCase{"ProofsDisagree",
                     byFrame,
                     proofOf(1002, 100),
                     {"IDENTITY: Mail pid=100 proofs disagree (CG#1001 / CG#1002) — none kept",
                      "IDENTITY: Mail pid=100 not proven at registration — window number"},
                     {}},
        IdentityCase{"ProofOfAnotherProcess",
                     {},
                     proofOf(1001, 999),
                     {"IDENTITY: Mail pid=100 not proven at registration — window number"},
                     {}},
        IdentityCase{"EarlierRegistrationWithoutProof",
                     RegistrationMatcher::ProveResult{std::nullopt, "AX window not listed"},
                     {std::nullopt, "moved between slots"},
                     {"IDENTITY: Mail pid=100 not proven at registration — moved between slots"},
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Back to its original place ----

struct OriginalPlaceCase {
    const char* name;
    bool hooked;
    // What the hook returns: an index from 0 in the slot's list, or nothing if it knows no place.
    std::optional<std::size_t> answer;
    bool proven;  // the window registered again comes with a proof
    // The expected list as one string, with each application name being a single letter.
    const char* order;
    // Index of the shown window after the registration. It moves with the window, from 3 to 1 in
    // the row that restores its place.
    std::int64_t shown;
    Lines lines;  // after the IDENTITY line
};

class OriginalPlaceTest : public RegistrationTest, public ::testing::WithParamInterface<OriginalPlaceCase> {};

// D is appended as the last of four windows, and then the hook may name an earlier index for it.
// The test checks the resulting order, that D is still the one shown, the extra log lines, and
// what the hook was given.
TEST_P(OriginalPlaceTest, MovesAWindowRegisteredAgainBackAmongItsNeighbours) {
    const OriginalPlaceCase& c = GetParam();
    // Left: A (proven), B (no proof), C (proven); then D.
    std::vector<std::uint32_t> windows;
    for (const char* app : {"A", "B", "C", "D"}) {
        // Process ids follow the order of opening: A is 100, B 101, C 102 and D 103. The proofs
        // below repeat these numbers and must be changed along with them.
        const std::int32_t pid = addApp(100 + static_cast<std::int32_t>(windows.size()), app);
        windows.push_back(openWindow(pid));
    }
    registerInto(left, windows[0], "A", proofOf(windows[0], 100));
    registerInto(left, windows[1], "B");
    registerInto(left, windows[2], "C", proofOf(windows[2], 102));
    struct Call {
        WindowProof proof;
        SlotKey slot;
        std::vector<std::optional<std::uint32_t>> others;
    };
    std::vector<Call> calls;
    if (c.hooked) {
        // The hook captures the recorder and the row by reference, so both must outlive every call
        // the registrar can make to it.
        manager->registrar().originalPlace = [&](const WindowProof& proof, const SlotKey& slot,
                                                 const std::vector<std::optional<std::uint32_t>>& others) {
            calls.push_back({proof, slot, others});
            return c.answer;
        };
    }
    takeLines();

    const auto proven = c.proven ? proofOf(windows[3], 103) : RegistrationMatcher::ProveResult{std::nullopt, "none"};
    registerInto(left, windows[3], "D", proven);

    std::string order;
    for (const auto& name : appNames(left)) order += name;
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(current(left), c.shown) << "the window registered again is shown";
    const Lines lines = takeLines();
    // The restoring is looked for after the IDENTITY line, since the hook takes the proof that is
    // settled there. Everything behind that line belongs to the move, and in the other rows
    // nothing may follow.
    const auto identity = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.rfind("IDENTITY", 0) == 0; });
    ASSERT_NE(identity, lines.end());
    EXPECT_EQ(Lines(identity + 1, lines.end()), c.lines);
    // Without a proof the hook must not even be asked. The row NoProof has the answer 0 ready,
    // which would put D first if it were used.
    if (!c.hooked || !c.proven) {
        EXPECT_TRUE(calls.empty());
        return;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].proof, proven.proof);
    EXPECT_EQ(calls[0].slot, left);
    // The list leaves out D itself and keeps the slot's order. B has no proof but keeps its
    // position as an empty entry, so an index into this list still matches the slot.
    EXPECT_EQ(calls[0].others, (std::vector<std::optional<std::uint32_t>>{windows[0], std::nullopt, windows[2]}));
}

// D stands at index 3 after being appended, so the answers 3 and 5 do not point to an earlier
// place and change nothing. The answer 1 puts it between A and B, giving A, D, B, C, and is logged
// as place [2] because the log counts from 1.
INSTANTIATE_TEST_SUITE_P(
    Answers, OriginalPlaceTest,
    ::testing::Values(OriginalPlaceCase{"NoHook", false, {}, true, "ABCD", 3, {}},
                      OriginalPlaceCase{"NoProof", true, 0, false, "ABCD", 3, {}},
                      OriginalPlaceCase{"AnswersNothing", true, {}, true, "ABCD", 3, {}},
                      OriginalPlaceCase{"AnswersItsOwnIndex", true, 3, true, "ABCD", 3, {}},
                      OriginalPlaceCase{"AnswersAnIndexAfterIt", true, 5, true, "ABCD", 3, {}},
                      OriginalPlaceCase{"AnswersAnEarlierIndex",
                                        true,
                                        1,
                                        true,
                                        "ADBC",
                                        1,
                                        {"RESTORE: D pid=103 CG#1004 registered again — back to its original place [2]",
                                         "REORDER Left: [\"A\", \"D\", \"B\", \"C\"]",
                                         "MODEL Left=[A, ▶D, B, C] | Right=[] | invariant=OK"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The register shortcut ----

struct FocusedCase {
    const char* name;
    // Sets focus and access rights after both windows are open and before the shortcut is used.
    std::function<void(SimDesktop&, std::uint32_t first, std::uint32_t second)> scene;
    int registered;  // 1: the first window, 2: the second, 0: none
    // Not looked at in the rows that register nothing, as the test returns before it.
    const char* identity;
};

class FocusedWindowTest : public RegistrationTest, public ::testing::WithParamInterface<FocusedCase> {};

// The registrar gets only the process and has to find both the window and its proof by itself. The
// two windows differ in their frames, which lets the test tell which one was taken and allows a
// proof by frame.
TEST_P(FocusedWindowTest, RegistersTheFocusedElseTheMainWindowWithAProof) {
    addApp(mailPid, "Mail");
    const auto first = openWindow(mailPid, {.frame = {100, 100, 800, 600}});
    const auto second = openWindow(mailPid, {.frame = {200, 200, 800, 600}});
    GetParam().scene(desktop, first, second);
    takeSnapshots();

    onWorker([&] { manager->registrar().registerFocusedWindow(mailPid, "Mail", left, frames); });

    const Lines lines = takeLines();
    const auto list = entries(left);
    if (GetParam().registered == 0) {
        // The same line stands for both causes, no window found and access denied, since either
        // way the registrar gets no window from the application.
        EXPECT_EQ(lines, Lines{"REGISTER Left: Mail has no focused window (or Accessibility denied)"});
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(takeSnapshots().size(), 0u);
        return;
    }
    const std::uint32_t expected = GetParam().registered == 1 ? first : second;
    ASSERT_EQ(list.size(), 1u);
    // Compares the element and not just the application name, as both windows belong to Mail.
    EXPECT_EQ(list[0]->element, desktop.windowElement(expected));
    EXPECT_EQ(desktop.window(expected)->frame, leftFrame);
    EXPECT_EQ(startingWith(lines, "REGISTER"), Lines{"REGISTER Left [1] via hotkey: Mail"});
    EXPECT_EQ(startingWith(lines, "IDENTITY"), Lines{GetParam().identity});
}

// Activating the second window registers 1002. If only the focus cannot be read, the main window
// 1001 is used instead. With the window numbers hidden, the frame at 100,100 still tells 1001 from
// the other window at 200,200.
INSTANTIATE_TEST_SUITE_P(
    Scenes, FocusedWindowTest,
    ::testing::Values(FocusedCase{"FocusedWindow",
                                  [](SimDesktop& d, std::uint32_t, std::uint32_t second) { d.activate(second); }, 2,
                                  "IDENTITY: Mail pid=100 CG#1002 proven (window number)"},
                      FocusedCase{"MainWindowWhenNoneIsFocused",
                                  [](SimDesktop& d, std::uint32_t first, std::uint32_t) {
                                      d.activate(first);
                                      // Only the question for the focused window fails. The window
                                      // was activated first, so it is still there to be found as
                                      // the main window.
                                      d.failRead(Element::application(mailPid), Attribute::focusedWindow,
                                                 AXError::noValue);
                                  },
                                  1, "IDENTITY: Mail pid=100 CG#1001 proven (window number)"},
                      // Without window numbers the frames decide, from the window list of this moment.
                      FocusedCase{"ProvenByItsFrame",
                                  [](SimDesktop& d, std::uint32_t first, std::uint32_t) {
                                      d.activate(first);
                                      d.setWindowNumbersHidden(true);
                                  },
                                  1, "IDENTITY: Mail pid=100 CG#1001 proven (unique frame)"},
                      FocusedCase{"NeitherWindow", [](SimDesktop&, std::uint32_t, std::uint32_t) {}, 0, ""},
                      FocusedCase{"AccessibilityDenied",
                                  [](SimDesktop& d, std::uint32_t first, std::uint32_t) {
                                      d.activate(first);
                                      // The window has been activated, so the refusal comes from
                                      // the missing access right and not from a missing window.
                                      d.setTrusted(false);
                                  },
                                  0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Realigning ----

TEST_F(RegistrationTest, RealignPutsAvailableWindowsOfVisibleSlotsBackAndNothingElse) {
    // A third slot that the realign's frames do not contain, so the window in it has no target.
    const SlotKey hidden{"main", SlotID{2}};
    addApp(mailPid, "Mail");
    addApp(notesPid, "Notes");
    const auto mail = openWindow(mailPid);
    const auto notes = openWindow(notesPid);
    const auto stale = openWindow(notesPid);
    registerInto(left, mail, "Mail");
    registerInto(left, notes, "Notes");
    registerInto(right, stale, "Notes");
    const auto kept = openWindow(mailPid, {.frame = {10, 20, 300, 200}});
    registerWindow(hidden, kept, "Mail");
    // Notes was registered last and is therefore the shown window. Choosing Mail makes it visible
    // if a realign changed the choice.
    onWorker([&] { model().setCurrent(left, 0); });
    // Lets the pending rechecks of the registrations finish. Otherwise their lines would mix with
    // those of the realign, and the silence checked at the end would prove nothing.
    runRechecks();
    desktop.move(mail, {500, 500, 700, 400});
    // The element stored at registration is no longer valid after this, so the manager has to
    // decide about the window before it can place it.
    desktop.renewElement(stale);
    // A hold is neither a removal nor an all-clear: the window stays registered in Right but gets
    // no requests until its state is known.
    manager->liveness().revalidate = [](const Uuid&) { return RevalidationVerdict::hold("window list unavailable"); };
    const auto generation = manager->model().generation();
    takeLines();
    takeSnapshots();
    desktop.clearRequests();

    onWorker([&] { manager->registrar().realignAll(frames); });

    EXPECT_EQ(desktop.window(mail)->frame, leftFrame);
    EXPECT_EQ(desktop.window(kept)->frame, (Rect{10, 20, 300, 200}));
    // Notes is asked for its frame although it already has it, so a realign does not skip windows
    // that look right. Windows come in slot order, each with the same move, resize, move as at
    // registration but without the raise.
    EXPECT_EQ(desktop.requests(),
              (std::vector<SimRequest>{SimRequest::move(mail, {0, 0}), SimRequest::resize(mail, {960, 1080}),
                                       SimRequest::move(mail, {0, 0}), SimRequest::move(notes, {0, 0}),
                                       SimRequest::resize(notes, {960, 1080}), SimRequest::move(notes, {0, 0})}))
        << "nothing raised, the held and the hidden window untouched";
    EXPECT_EQ(current(left), 0);
    // One step for the whole pass, however many windows were placed.
    EXPECT_EQ(manager->model().generation(), generation + 1);
    // The HOLD line comes before the frame lines: availability is checked first, and only the
    // windows that passed are placed.
    EXPECT_EQ(takeLines(),
              (Lines{"HOLD Right: Notes temporarily unavailable — window list unavailable (AX reference "
                     "invalid; process exists, start matches; trigger=realign / layout)",
                     "  frame Mail: target (0,0 960x1080) actual (0,0 960x1080) (AXPosition=0/0 AXSize=0)",
                     "  frame Notes: target (0,0 960x1080) actual (0,0 960x1080) (AXPosition=0/0 AXSize=0)",
                     "MODEL Left=[▶Mail, Notes] | Right=[▶Notes] | Slot3(hidden)=[▶Mail] | invariant=OK"}));
    EXPECT_EQ(takeSnapshots().size(), 1u);
    advance(1s);
    EXPECT_EQ(takeLines(), Lines{}) << "a realignment schedules no recheck";
}

// An offset of 4 points gives the window a warning, and then the cause is taken away. Unlike a
// recheck, a realign judges the frame anew, so the warning must go from both the model and the
// snapshot.
TEST_F(RegistrationTest, RealignClearsAWarningOnceTheFrameIsRight) {
    addApp(mailPid, "Mail");
    const auto mail = openWindow(mailPid, {.quirks = {.moveOffset = {0, 4}}});
    registerInto(left, mail, "Mail");
    ASSERT_EQ(entries(left).at(0)->warning, "position off (0,4 960x1080)");
    desktop.setQuirks(mail, {});
    takeSnapshots();

    onWorker([&] { manager->registrar().realignAll(frames); });

    EXPECT_EQ(entries(left).at(0)->warning, std::nullopt);
    EXPECT_EQ(takeSnapshots().at(0).slots.at(left).at(0).warning, std::nullopt);
}

// A realign while the window's application hid it left a size warning that no window
// manager's answer backed, and it stayed once the window was shown and placed right.
TEST_F(RegistrationTest, AWindowItsApplicationHidIsNeitherPlacedNorJudgedByARealign) {
    addApp(mailPid, "Mail");
    const auto mail = openWindow(mailPid);
    registerInto(left, mail, "Mail");
    ASSERT_EQ(entries(left).at(0)->warning, std::nullopt);
    // The left slot grows from 960 to 1280 while the window keeps its width of 960. Judged against
    // this frame it would be 320 points short and get a warning.
    const SlotFrames wider{{{left, {0, 0, 1280, 1080}}, {right, {1280, 0, 640, 1080}}}};
    desktop.setWithdrawn(mail, true);
    desktop.clearRequests();
    takeSnapshots();

    onWorker([&] { manager->registrar().realignAll(wider); });
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{});
    EXPECT_EQ(entries(left).at(0)->warning, std::nullopt);
    // The pass still publishes a snapshot even though it placed nothing.
    EXPECT_EQ(takeSnapshots().at(0).slots.at(left).at(0).warning, std::nullopt);

    // Shown again, the next placement puts it right and judges it.
    desktop.setWithdrawn(mail, false);
    onWorker([&] { manager->registrar().realignAll(wider); });
    EXPECT_EQ(desktop.window(mail)->frame, (Rect{0, 0, 1280, 1080}));
    EXPECT_EQ(entries(left).at(0)->warning, std::nullopt);
}

TEST_F(RegistrationTest, LayoutChangeListsEachDisplayOnceAndTheHiddenSlotsThenRealigns) {
    // Builds a display whose visible area is its whole frame, so the slots divide the full
    // 1920x1080.
    const auto monitor = [](std::string id, Rect frame, bool isMain) {
        MonitorInfo info;
        info.id = std::move(id);
        info.name = "Studio";
        info.size = frame.size();
        info.isMain = isMain;
        info.visibleFrame = frame;
        return info;
    };
    DisplayRegistry::Choices choices;
    choices.enabled = {"display-a", "display-b"};
    // The two displays get different layouts: halves side by side of 960 points on the first,
    // halves one above the other of 540 points on the second.
    choices.layoutFor = [](const std::string& id) {
        return id == "display-a" ? LayoutPreset::leftRight : LayoutPreset::topBottom;
    };
    registry.configure(
        {monitor("display-a", {0, 0, 1920, 1080}, true), monitor("display-b", {1920, 0, 1920, 1080}, false)}, choices);
    addApp(mailPid, "Mail");
    const auto shown = openWindow(mailPid, {.frame = {100, 100, 800, 600}});
    registerWindow({"display-a", SlotID{0}}, shown, "Mail");
    const auto kept = openWindow(mailPid, {.frame = {100, 100, 800, 600}});
    // This display is not among the configured ones, so its slot has no frame. The two windows
    // registered there are counted as hidden and must keep their place.
    registerWindow({"display-gone", SlotID{0}}, kept, "Mail");
    registerWindow({"display-gone", SlotID{0}}, openWindow(mailPid), "Mail");
    takeLines();
    const auto generation = manager->model().generation();

    onWorker([&] { manager->registrar().layoutChanged(registry.slotFrameMap()); });

    const Lines lines = takeLines();
    ASSERT_FALSE(lines.empty());
    // The layout is logged before any window is placed, so its line comes first. Two displays with
    // two slots each give the 4 slots, and both windows of the missing display are combined as ×2.
    EXPECT_EQ(lines.front(),
              "LAYOUT: [\"Studio=leftRight\"] (4 slots) frames=[\"(0,0 960x1080)\", \"(960,0 960x1080)\", "
              "\"(1920,0 1920x540)\", \"(1920,540 1920x540)\"] | kept hidden: [\"gone:Slot1(hidden)×2\"]");
    EXPECT_EQ(desktop.window(shown)->frame, (Rect{0, 0, 960, 1080}));
    // Still the frame it was opened with, since a hidden slot offers no frame to realign to.
    EXPECT_EQ(desktop.window(kept)->frame, (Rect{100, 100, 800, 600}));
    EXPECT_EQ(manager->model().generation(), generation + 1);
}

// No window is registered, so the part about hidden slots is left out entirely and not written as
// an empty list.
TEST_F(RegistrationTest, LayoutLineWithoutHiddenWindowsEndsAtTheFrames) {
    onWorker([&] { manager->registrar().layoutChanged(frames); });

    EXPECT_EQ(takeLines().at(0),
              "LAYOUT: [\"main=leftRight\"] (2 slots) frames=[\"(0,0 960x1080)\", \"(960,0 960x1080)\"]");
}

// A new window manager takes the same windows back in new frames, wherever it puts them.
TEST_F(RegistrationTest, AnotherWindowManagerTakingOverRealignsEverySlot) {
    DisplayRegistry::Choices choices;
    choices.enabled = {"display-a"};
    choices.layoutFor = [](const std::string&) { return LayoutPreset::leftRight; };
    MonitorInfo monitor;
    monitor.id = "display-a";
    monitor.name = "Studio";
    monitor.size = {1920, 1080};
    monitor.isMain = true;
    monitor.visibleFrame = {0, 0, 1920, 1080};
    // The realign in this test is not handed any frames by the test, so the layout has to come
    // from the configured display.
    registry.configure({monitor}, choices);
    addApp(mailPid, "Mail");
    const auto mail = openWindow(mailPid);
    registerWindow({"display-a", SlotID{1}}, mail, "Mail");
    // Moved away from its slot so that the realign has something to put right. SlotID{1} is the
    // right half, starting at 960.
    desktop.move(mail, {30, 40, 700, 400});
    takeLines();

    desktop.replaceWindowManager();
    // The test does not call the registrar itself. The empty job gives the worker its turn, so
    // that what the takeover set off is done before the results are read.
    onWorker([] {});

    EXPECT_EQ(desktop.window(mail)->frame, (Rect{960, 0, 960, 1080}));
    // The cause is logged ahead of the lines of the realign it starts.
    EXPECT_EQ(takeLines().at(0),
              "WINDOW MANAGER: another window manager took over the windows — realigning every slot");
}

}  // namespace
}  // namespace pivora
