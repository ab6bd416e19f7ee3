// The identity of registered windows from one save to the next, on facts alone: whether a
// registration still stands where it was listed, the proofs captured for it, the saved
// records made from them, the warning when none can be made, and the merge of the live
// registrations with the saved windows not registered again yet.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "environment_scene.h"
#include "persistence/registration_matcher.h"

namespace pivora {
namespace {

using Scene = EnvironmentScene;
using App = Scene::App;
using Item = LiveSlot::Item;
constexpr std::int32_t pid = Scene::pid;
constexpr double start = Scene::start;       // the kernel's start
constexpr double launch = 1'700'000'000.75;  // the application's launch date
const std::string bundle = "org.example.Editor";
constexpr Rect frame = Scene::frame;

Rect shifted(double dx) { return {frame.x + dx, frame.y, frame.width, frame.height}; }

SavedWindow saved(std::uint32_t number, std::optional<std::string> identifiedBy = std::nullopt,
                  std::int32_t owner = pid) {
    return {bundle, owner, launch, number, std::nullopt, std::nullopt, std::move(identifiedBy)};
}
WindowProof proofOf(std::uint32_t number, std::string method = "unique frame") {
    return {number, pid, start, std::move(method)};
}

// The facts of one save, with the editor running. Windows are known by element handle;
// their window-server numbers only where `named` gives them.
Scene editor() { return Scene().app(pid, App{bundle, launch, {}}); }

// A registration of the window with `handle`, listed at `listed` and standing at `now`.
Item item(std::uint32_t handle, std::optional<Rect> listed = frame, std::optional<Rect> now = frame) {
    return {Uuid::generate(),
            pid,
            listed,
            std::nullopt,
            [now] { return now; },
            [self = Element::forWindow(pid, handle)](const Element& e) { return e == self; },
            nullptr};
}
Item placed(std::uint32_t handle) { return item(handle, Scene::ownFrame(handle), Scene::ownFrame(handle)); }
Item withProof(Item registration, WindowProof proof) {
    registration.proof = std::move(proof);
    return registration;
}

// ---- Still standing where it was listed ----

TEST(CaptureFrameTest, TheRegistrationStandsWhereItWasListed) {
    const Scene atFrame = editor().add(1, 11);
    // The window moves between the two reads of its frame.
    Item movesDuringTheCheck = item(1);
    movesDuringTheCheck.currentFrame = [reads = 0]() mutable {
        return std::optional<Rect>(++reads == 1 ? frame : shifted(4));
    };
    Item withoutElementTest = item(1, frame, shifted(3));
    withoutElementTest.matchesElement = nullptr;
    Item withoutFrameReader = item(1);
    withoutFrameReader.currentFrame = nullptr;
    Scene sheet = editor().add(1, 11);
    sheet.ax[0].isStandard = false;
    Scene axElsewhere = editor().add(1, 11);
    axElsewhere.ax[0].frame = shifted(3.5);
    Scene axThreeOff = editor().add(1, 11);
    axThreeOff.ax[0].frame = shifted(-3);

    const struct {
        const char* name;
        Scene scene;
        Item registration;
        bool matches;
    } cases[] = {
        {"StillThere", atFrame, item(1), true},
        {"FreshFrameThreeOff", atFrame, item(1, frame, shifted(3)), true},
        {"FreshFrameJustOutOfTheSameFrame", atFrame, item(1, frame, shifted(3.5)), false},
        {"FreshFrameUnreadable", atFrame, item(1, frame, std::nullopt), false},
        {"NoFrameWhenListed", atFrame, item(1, std::nullopt), false},
        {"NoElementTest", editor(), withoutElementTest, true},
        {"NotAmongTheAppsWindows", editor().add(2, 12), item(1), false},
        {"ListedJustOutOfTheSameFrame", axElsewhere, item(1), false},
        {"ListedThreeOff", axThreeOff, item(1), true},
        // Any window of the application counts, registrable or not.
        {"ListedAsSheet", sheet, item(1), true},
        {"NoFrameReaderToConfirm", atFrame, withoutFrameReader, false},
        {"MovedDuringTheCheck", atFrame, movesDuringTheCheck, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMatcher::captureFrameStillMatches(c.registration, c.scene.env()), c.matches);
    }
}

// ---- Captured proofs ----

TEST(CaptureProofTest, ProofsFromTheFramesTheNamedNumberOrAnEarlierIdentity) {
    Scene movedOnTheServer = editor().add(1, 11);
    movedOnTheServer.fresh = {{11, pid, shifted(4)}};
    Scene closedMeanwhile = editor().add(1, 11);
    closedMeanwhile.fresh = std::vector<CGWindowFact>{};
    Scene stackGone = editor().stack(2);
    stackGone.gone = {pid};
    Scene stackRecordElsewhere = editor().stack(2).add(3, 13, shifted(20));
    const std::string earlier = "identified earlier";
    const std::string exclusion = "only window left at this frame";

    const struct {
        const char* name;
        Scene scene;
        Item registration;
        std::optional<SavedWindow> record;
        std::optional<WindowProof> proof;
    } cases[] = {
        {"UniqueFrame", editor().add(1, 11), item(1), {}, proofOf(11)},
        {"ServerBoundsThreeOff", editor().add(1, 11, shifted(3)), item(1), {}, proofOf(11)},
        {"ServerBoundsJustOutOfTheSameFrame", editor().add(1, 11, shifted(3.5)), item(1), {}, {}},
        {"SecondWindowSixOff", editor().add(1, 11).add(2, 12, shifted(6)), item(1), {}, {}},
        {"SecondWindowJustOutOfNear", editor().add(1, 11).add(2, 12, shifted(6.5)), item(1), {}, proofOf(11)},
        {"RecordAgrees", editor().add(1, 11), item(1), saved(11), proofOf(11)},
        {"RecordOfAnotherWindow", editor().add(1, 11), item(1), saved(12), {}},
        {"MovedOnTheServerMeanwhile", movedOnTheServer, item(1), {}, {}},
        {"ClosedMeanwhile", closedMeanwhile, item(1), {}, {}},
        {"MovedSinceListed", editor().add(1, 11), item(1, frame, shifted(4)), {}, {}},
        // Several windows at the frame: only an earlier identity tells them apart.
        {"StackWithoutRecord", editor().stack(2), item(1), {}, {}},
        {"StackIdentifiedEarlier", editor().stack(2), item(1), saved(12), proofOf(12, earlier)},
        {"StackIdentifiedByExclusion", editor().stack(2), item(1), saved(12, "exclusion"), proofOf(12, exclusion)},
        {"StackRecordOfAnotherProcess", editor().stack(2), item(1), saved(12, {}, pid + 1), {}},
        {"StackProcessGone", stackGone, item(1), saved(12), {}},
        {"StackRecordNotAtTheFrame", stackRecordElsewhere, item(1), saved(13), {}},
        {"StackRecordWindowGone", editor().stack(2), item(1), saved(99), {}},
        {"NoWindowNearButARecord", editor().add(1, 11, shifted(50)), item(1), saved(11), {}},
        // Where the desktop names the element's window, its number decides.
        {"NamedInAStack", editor().stack(3).named(2, 12), item(2), {}, proofOf(12, "window number")},
        {"NamedAndRecordAgree", editor().stack(2).named(1, 11), item(1), saved(11), proofOf(11, "window number")},
        {"NamedAgainstTheRecord", editor().stack(2).named(1, 11), item(1), saved(12), {}},
        {"NamedButElsewhere", editor().add(1, 11, shifted(3.5)).named(1, 11), item(1), {}, {}},
        {"NamedButNotListed", editor().add(1, 11).named(1, 77), item(1), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMatcher::captureProof(c.registration, c.record, c.scene.env()), c.proof);
    }
}

// ---- Saved records ----

TEST(IdentityTest, RecordsOfRegistrationsWithAProof) {
    const Item registration = item(1);
    SavedWindow keptEarlier = saved(11, "exclusion");
    keptEarlier.launchTime = launch - 60;  // the record's own facts win over the application's
    keptEarlier.goneAt = launch + 5;
    keptEarlier.keptBecause = "same-frame stack";
    SavedWindow keptCleared = keptEarlier;
    keptCleared.identifiedBy = std::nullopt;
    const SavedWindow kernelStart{bundle, pid, start, 11, "sysctl"};
    const WindowProof ofAnotherProcess{11, pid + 1, start, "unique frame"};

    const struct {
        const char* name;
        Scene scene;
        WindowProof proof;
        std::optional<SavedWindow> known;
        std::optional<SavedWindow> record;
    } cases[] = {
        {"FromTheLaunchDate", editor().add(1, 11), proofOf(11), {}, saved(11)},
        {"FromTheKernelStart", editor().add(1, 11).app(pid, App{bundle, {}, start}), proofOf(11), {}, kernelStart},
        {"NoStartAtAll", editor().add(1, 11).app(pid, App{bundle, {}, {}}), proofOf(11), {}, {}},
        {"NoBundleIdentifier", editor().add(1, 11).app(pid, App{{}, launch, {}}), proofOf(11), {}, {}},
        {"NoApplication", editor().add(1, 11).app(pid, std::nullopt), proofOf(11), {}, {}},
        {"ByExclusion", editor().stack(2), proofOf(11, "only window left at this frame"), {}, saved(11, "exclusion")},
        // A later proof by a unique frame clears the exclusion; the other notes stay.
        {"KnownRecordKept", editor().add(1, 11), proofOf(11), keptEarlier, keptCleared},
        {"KnownRecordOfAnotherWindow", editor().add(1, 11), proofOf(11), saved(12), saved(11)},
        {"ProofOfAnotherProcess", editor().add(1, 11), ofAnotherProcess, {}, {}},
        {"ProofBroken", editor(), proofOf(11), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationMatcher::KnownRecords known;
        if (c.known) known.emplace(registration.id, *c.known);
        const RestoreEnvironment env = c.scene.env();
        EXPECT_EQ(RegistrationMatcher::provenIdentity(c.proof, registration, known, env), c.record);
        EXPECT_EQ(RegistrationMatcher::identity(withProof(registration, c.proof), known, env), c.record);
    }
}

// One registration's record, as the save makes it from the registration and what it knew.
struct RecordCase {
    const char* name;
    Scene scene;
    Item registration;
    std::optional<SavedWindow> known;
    std::optional<SavedWindow> record;
};

template <std::size_t N>
void expectRecords(const RecordCase (&cases)[N]) {
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationMatcher::KnownRecords known;
        if (c.known) known.emplace(c.registration.id, *c.known);
        EXPECT_EQ(RegistrationMatcher::identity(c.registration, known, c.scene.env()), c.record);
    }
}

TEST(IdentityTest, RecordsOfRegistrationsWithoutAProof) {
    SavedWindow goneEarlier = saved(11);
    goneEarlier.goneAt = launch + 5;
    SavedWindow ofAnEarlierProcess = saved(12);
    ofAnEarlierProcess.launchTime = launch - 60;

    const RecordCase cases[] = {
        {"UniqueFrame", editor().add(1, 11), item(1), {}, saved(11)},
        {"KernelStart",
         editor().add(1, 11).app(pid, App{bundle, {}, start}),
         item(1),
         {},
         SavedWindow{bundle, pid, start, 11, "sysctl"}},
        // A window moved since the live slots were listed gets no new record.
        {"MovedSinceListed", editor().add(1, 11), item(1, frame, shifted(4)), {}, {}},
        // A record made afresh carries none of the old one's notes.
        {"KnownRecordRenewed", editor().add(1, 11), item(1), goneEarlier, saved(11)},
        {"KnownRecordOfAnotherWindow", editor().add(1, 11), item(1), saved(12), {}},
        // A stack tells no window apart, but a record still valid stands.
        {"StackWithValidRecord", editor().stack(2), item(1), saved(12), saved(12)},
        {"StackWithRecordOfAnEarlierProcess", editor().stack(2), item(1), ofAnEarlierProcess, {}},
        {"StackWithoutRecord", editor().stack(2), item(1), {}, {}},
        {"NoApplication", editor().add(1, 11).app(pid, std::nullopt), item(1), saved(11), {}},
        {"NamedInAStack", editor().stack(2).named(1, 11), item(1), {}, saved(11)},
    };
    expectRecords(cases);
}

// A window its application withdrew is in no list, reads as minimised, and may come back.
TEST(IdentityTest, RecordsOfWindowsTheirApplicationHid) {
    const auto hidden = [](std::optional<WindowProof> proof, bool minimised = true) {
        Item registration = item(1, std::nullopt, std::nullopt);
        registration.proof = std::move(proof);
        registration.isMinimized = [minimised] { return minimised; };
        return registration;
    };
    Scene processGone = editor();
    processGone.gone.insert(pid);
    SavedWindow ofAnEarlierProcess = saved(11);
    ofAnEarlierProcess.launchTime = launch - 60;
    const WindowProof ofAnotherProcess{11, pid + 1, start, "unique frame"};

    const RecordCase cases[] = {
        {"ProvenKeepsItsRecord", editor(), hidden(proofOf(11)), saved(11, "exclusion"), saved(11, "exclusion")},
        {"ProvenBeforeItsFirstSave", editor(), hidden(proofOf(11)), {}, saved(11)},
        {"ProvenByExclusion",
         editor(),
         hidden(proofOf(11, "only window left at this frame")),
         {},
         saved(11, "exclusion")},
        {"ProofOfAnotherWindowThanTheRecord", editor(), hidden(proofOf(11)), saved(12), saved(11)},
        {"UnprovenKeepsItsRecord", editor(), hidden(std::nullopt), saved(11), saved(11)},
        {"UnprovenWithoutRecord", editor(), hidden(std::nullopt), {}, {}},
        {"RecordOfAnEarlierProcess", editor(), hidden(std::nullopt), ofAnEarlierProcess, {}},
        {"ProcessGone", processGone, hidden(proofOf(11)), saved(11), {}},
        {"ProofOfAnotherProcess", editor(), hidden(ofAnotherProcess), saved(11), {}},
        // Not minimised and not listed: gone.
        {"NotMinimised", editor(), hidden(proofOf(11), false), saved(11), {}},
        {"NothingTellsMinimised", editor(), item(1, std::nullopt, std::nullopt), saved(11), {}},
    };
    expectRecords(cases);
}

// The class goes with the record: it tells the window from the program's other kinds of
// windows when a candidate is filled later.
TEST(IdentityTest, ANewRecordCarriesTheClassOfItsWindow) {
    RestoreEnvironment env = editor().add(1, 11).place(2, 12).env();
    env.windowClass = [](const Element& window) {
        return window == Element::forWindow(pid, 1) ? std::optional<std::string>("Editormain") : std::nullopt;
    };
    for (const Item& registration : {item(1), withProof(item(1), proofOf(11))}) {
        SCOPED_TRACE(registration.proof ? "proven" : "by its frame");
        const std::optional<SavedWindow> record = RegistrationMatcher::identity(registration, {}, env);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->windowClass, "Editormain");
    }
    const std::optional<SavedWindow> withoutClass = RegistrationMatcher::identity(placed(2), {}, env);
    ASSERT_TRUE(withoutClass);
    EXPECT_EQ(withoutClass->windowClass, std::nullopt);
}

// An application may change its window's class while it runs (per document, as some office
// suites do): each save keeps the class the window has then.
TEST(IdentityTest, AKnownRecordTakesTheClassItsWindowHasNow) {
    const Item registration = withProof(item(1), proofOf(11));
    SavedWindow known = saved(11);
    known.windowClass = "Suitewriter";
    const struct {
        const char* name;
        Scene scene;
        std::optional<std::string> windowClass;
    } cases[] = {
        {"Changed", editor().add(1, 11).classed(1, "Suitecalc"), "Suitecalc"},
        {"Unchanged", editor().add(1, 11).classed(1, "Suitewriter"), "Suitewriter"},
        {"UnreadableNow", editor().add(1, 11), "Suitewriter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SavedWindow> record =
            RegistrationMatcher::identity(registration, {{registration.id, known}}, c.scene.env());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->windowClass, c.windowClass);
        EXPECT_EQ(record->launchTime, known.launchTime) << "the rest of the record as it was";
    }
}

// ---- Why a registration was not saved ----

TEST(NotSavedTest, EveryReasonWithItsTexts) {
    const std::string changed = "ウインドウまたはアプリが終了・変更された可能性があります";
    const NotSaved appFactsMissing{"app information not available right now", "アプリの情報を一時的に取得できません"};
    const NotSaved noWindow{"no CG window at this frame", "ウインドウを確認できません"};
    Scene processGone = editor().add(1, 11);
    processGone.gone = {pid};
    Scene ownedByAnother = editor();
    ownedByAnother.cg = {{11, pid + 1, frame}};

    const struct {
        const char* name;
        Scene scene;
        Item registration;
        NotSaved warning;
    } cases[] = {
        {"ProofOfAnotherProcess",
         editor().add(1, 11),
         withProof(item(1), {11, pid + 1, start, "unique frame"}),
         {"identity belongs to another process", changed}},
        {"ProcessGone", processGone, withProof(item(1), proofOf(11)), {"process gone (ESRCH)", changed}},
        {"ProcessStartDiffers",
         editor().add(1, 11),
         withProof(item(1), {11, pid, start + 0.0011, "unique frame"}),
         {"pid reused (process start differs)", changed}},
        {"ProcessStartWithinAMillisecond", editor().add(1, 11),
         withProof(item(1), {11, pid, start + 0.0009, "unique frame"}), appFactsMissing},
        {"WindowNumberGone", editor(), withProof(item(1), proofOf(11)), {"CG#11 gone", changed}},
        {"WindowNumberOfAnotherProcess",
         ownedByAnother,
         withProof(item(1), proofOf(11)),
         {"CG#11 now belongs to another process", changed}},
        {"ProofHoldsButNoRecord", editor().add(1, 11), withProof(item(1), proofOf(11)), appFactsMissing},
        {"FrameUnreadable",
         editor().add(1, 11),
         item(1, std::nullopt),
         {"window frame unreadable", "ウインドウの位置を読み取れません"}},
        {"NoWindowNear", editor().add(1, 11, shifted(6.5)), item(1), noWindow},
        {"OneWindowSixOff", editor().add(1, 11, shifted(6)), item(1), appFactsMissing},
        {"TwoWindowsAtTheFrame",
         editor().stack(2),
         item(1),
         {"2 windows of the app share this frame (identity not proven)",
          "同じアプリの2枚のウインドウが同じ位置にあり、区別できません"}},
        {"ThreeWindowsAtTheFrame",
         editor().stack(3),
         item(1),
         {"3 windows of the app share this frame (identity not proven)",
          "同じアプリの3枚のウインドウが同じ位置にあり、区別できません"}},
        // A window the desktop names is not lost in its stack.
        {"NamedInAStack", editor().stack(3).named(1, 11), item(1), appFactsMissing},
        {"NamedButNotListed", editor().stack(3).named(1, 99), item(1), noWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMatcher::notSaved(c.registration, c.scene.env()), c.warning);
    }
}

// ---- The merge of one save ----

LiveSlot liveSlot(std::vector<Item> items, int current, std::string display = "D1", int slot = 0) {
    return {std::move(display), slot, current, std::move(items)};
}
SavedSlot savedSlot(std::vector<SavedWindow> windows, int current, std::string display = "D1", int slot = 0) {
    return {std::move(display), SlotID{slot}, current, std::move(windows)};
}

TEST(MergeTest, TheShownWindowIsCountedAmongTheSavedOnes) {
    const Scene scene = editor().place(2, 12).place(3, 13);
    const struct {
        const char* name;
        int current;
        int saved;
    } cases[] = {{"UnsavedShown", 0, -1}, {"FirstSavedShown", 1, 0}, {"SecondSavedShown", 2, 1}, {"Unknown", -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first registration's frame cannot be read.
        const std::vector<LiveSlot> live{liveSlot({item(1, std::nullopt), placed(2), placed(3)}, c.current)};
        RegistrationMatcher::KnownRecords known;
        const auto result = RegistrationMatcher::merge(live, known, {}, scene.env(), {});
        EXPECT_EQ(result.saved, (SavedRegistrations{1, {savedSlot({saved(12), saved(13)}, c.saved)}}));
        EXPECT_EQ(result.unsaved.size(), 1u);
    }
}

TEST(MergeTest, OneWindowIsSavedForOneRegistrationOnly) {
    const Item first = placed(1);
    const Item second = placed(1);
    const Item unsaved = item(2, std::nullopt);
    const Uuid forgotten = Uuid::generate();
    RegistrationMatcher::KnownRecords known{{forgotten, saved(40)}, {unsaved.id, saved(12)}};
    const auto result = RegistrationMatcher::merge({liveSlot({first, unsaved}, 0), liveSlot({second}, 0, "D1", 1)},
                                                   known, {}, editor().place(1, 11).env(), {});

    EXPECT_EQ(result.saved, (SavedRegistrations{1, {savedSlot({saved(11)}, 0)}}));
    EXPECT_EQ(result.unsaved.at(second.id), (NotSaved{"CG#11 already saved for another registration",
                                                      "別の登録と同じウインドウとして扱われています"}));
    EXPECT_EQ(result.unsaved.at(unsaved.id).detail, "window frame unreadable");
    // The records of this save alone.
    EXPECT_EQ(known, (RegistrationMatcher::KnownRecords{{first.id, saved(11)}}));
}

TEST(MergeTest, PendingWindowsStayWhileTheirWindowsDo) {
    constexpr std::int32_t ended = pid + 1;
    Scene scene = editor().place(1, 11).place(2, 12);
    scene.cg.push_back({13, ended, Scene::ownFrame(3)});
    scene.gone = {ended};
    const std::vector<SavedSlot> pending{
        // 13's process is gone, 14 is no longer listed, 11 is registered live again.
        savedSlot({saved(13, {}, ended), saved(12), saved(14), saved(11)}, 3, "D2"),
        savedSlot({saved(14)}, 0, "D3"),
    };
    RegistrationMatcher::KnownRecords known;
    const auto result = RegistrationMatcher::merge({liveSlot({placed(1)}, 0)}, known, pending, scene.env(), {});

    // The shown index is clamped into what is left.
    const SavedSlot stillPending = savedSlot({saved(12)}, 0, "D2");
    EXPECT_EQ(result.pending, std::vector<SavedSlot>{stillPending});
    EXPECT_EQ(result.saved, (SavedRegistrations{1, {savedSlot({saved(11)}, 0), stillPending}}));
}

TEST(MergeTest, APendingWindowItsApplicationHidStaysWhileItExists) {
    const Scene scene = editor().place(1, 11).hiddenByItsApplication(pid, 12);
    RegistrationMatcher::KnownRecords known;
    const auto result =
        RegistrationMatcher::merge({liveSlot({placed(1)}, 0)}, known, {savedSlot({saved(12), saved(13)}, 0)},
                                   scene.env(), {{"D1|0", {12, 11, 13}}});
    EXPECT_EQ(result.pending, std::vector<SavedSlot>{savedSlot({saved(12)}, 0)});
    EXPECT_EQ(result.saved, (SavedRegistrations{1, {savedSlot({saved(12), saved(11)}, 1)}}));
}

// A living process that is not listed as an application shows none of its windows: they
// stay saved until it ends, and then they are lost, with their place in the slot.
TEST(MergeTest, PendingWindowsOfAnUnlistedProcessStayUntilItEnds) {
    constexpr std::int32_t ended = pid + 1;
    constexpr std::int32_t unlisted = pid + 2;
    Scene scene = editor().place(1, 11);
    scene.gone = {ended};
    scene.unlisted = {unlisted};
    scene.starts[unlisted] = launch;  // the start its records were saved with
    const SavedWindow hidden = saved(12, {}, unlisted);
    const SavedWindow ofEnded = saved(13, {}, ended);
    RegistrationMatcher::KnownRecords known;
    const auto result = RegistrationMatcher::merge({liveSlot({placed(1)}, 0)}, known, {savedSlot({hidden, ofEnded}, 0)},
                                                   scene.env(), {{"D1|0", {12, 11, 13}}});

    EXPECT_EQ(result.pending, std::vector<SavedSlot>{savedSlot({hidden}, 0)});
    EXPECT_EQ(result.saved, (SavedRegistrations{1, {savedSlot({hidden, saved(11)}, 1)}}));
    const SkeletonDraft lost{"D1", 0, {{hidden, false, false}, {saved(11), false, true}, {ofEnded, true, false}}};
    EXPECT_EQ(result.lost, std::vector<SkeletonDraft>{lost});
}

// A pid handed to another process (after a reboot, say) keeps nothing: only the saved
// process instance, by its start, holds its windows while it shows none.
TEST(MergeTest, PendingWindowsOfAnUnlistedProcessStayOnlyForTheSavedProcess) {
    constexpr std::int32_t unlisted = pid + 2;
    const BootStart boot{"boot-1", 4'200};
    const struct {
        const char* name;
        std::optional<BootStart> live;
        bool stays;
    } cases[] = {
        {"SameProcess", boot, true},
        {"AnotherProcess", BootStart{"boot-1", 9'000}, false},
        {"TicksUnreadable", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = editor();
        scene.unlisted = {unlisted};
        scene.starts[unlisted] = launch;  // where the ticks cannot be read, the saved time agrees
        if (c.live) scene.bootStarts[unlisted] = *c.live;
        SavedWindow hidden = saved(12, {}, unlisted);
        hidden.bootStart = boot;
        RegistrationMatcher::KnownRecords known;
        const auto result = RegistrationMatcher::merge({}, known, {savedSlot({hidden}, 0)}, scene.env(), {});
        EXPECT_EQ(result.pending.size(), c.stays ? 1u : 0u);
        EXPECT_EQ(result.lost.size(), c.stays ? 0u : 1u);
    }
}

TEST(MergeTest, WithoutPresenceProbeTheProcessMustBeTheSavedOne) {
    Scene scene = editor().place(1, 11).place(2, 12);
    scene.probes = false;
    SavedWindow ofAnEarlierProcess = saved(12);
    ofAnEarlierProcess.launchTime = launch - 60;
    RegistrationMatcher::KnownRecords known;
    const auto result =
        RegistrationMatcher::merge({}, known, {savedSlot({saved(11), ofAnEarlierProcess}, 0, "D2")}, scene.env(), {});
    EXPECT_EQ(result.pending, std::vector<SavedSlot>{savedSlot({saved(11)}, 0, "D2")});
}

TEST(MergeTest, PendingWindowsJoinTheirLiveSlotAtTheirSavedPlace) {
    const Scene scene = editor().place(1, 11).place(2, 12).place(3, 13).place(4, 14);
    const RegistrationMatcher::SlotOrder order{{"D1|0", {12, 11, 13}}};
    RegistrationMatcher::KnownRecords known;
    // 12 was saved first, 13 behind 11; 14 is not in the launch order.
    const auto result = RegistrationMatcher::merge(
        {liveSlot({placed(1)}, 0)}, known, {savedSlot({saved(14), saved(13), saved(12)}, 0)}, scene.env(), order);
    EXPECT_EQ(result.saved, (SavedRegistrations{1, {savedSlot({saved(12), saved(11), saved(13), saved(14)}, 1)}}));
    EXPECT_EQ(result.pending, std::vector<SavedSlot>{savedSlot({saved(14), saved(13), saved(12)}, 0)});
}

TEST(InsertAtOriginalPlaceTest, BehindTheNearestEarlierNeighbour) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> slot;
        int current;
        std::uint32_t window;
        std::vector<std::uint32_t> windows;
        int shown;
    } cases[] = {
        {"NotInTheOrder", {1, 3}, 1, 9, {1, 3, 9}, 1},
        {"FirstInTheOrder", {2, 3}, 0, 1, {1, 2, 3}, 1},
        {"BehindItsNeighbour", {1, 3}, 1, 2, {1, 2, 3}, 2},
        {"ShownBeforeTheInsertion", {1, 3}, 0, 2, {1, 2, 3}, 0},
        {"ShownUnknown", {1, 3}, -1, 2, {1, 2, 3}, -1},
        {"NeighbourMissingLooksFurtherBack", {1, 4}, 1, 3, {1, 3, 4}, 2},
        {"NoNeighbourPresent", {4}, 0, 3, {3, 4}, 1},
    };
    const std::vector<std::uint32_t> original{1, 2, 3, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedSlot slot = savedSlot({}, c.current);
        for (const std::uint32_t number : c.slot) slot.windows.push_back(saved(number));
        RegistrationMatcher::insertAtOriginalPlace(saved(c.window), slot, original);
        std::vector<std::uint32_t> numbers;
        for (const SavedWindow& w : slot.windows) numbers.push_back(w.windowID);
        EXPECT_EQ(numbers, c.windows);
        EXPECT_EQ(slot.current, c.shown);
    }
}

}  // namespace
}  // namespace pivora
