// The registration store on the simulated desktop: what a save writes and logs, when it
// writes nothing, the stored document it sets aside, what the user unregisters, the pause
// around a power-off, where a window registered again belongs, and the capture of proofs.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/sim/sim_desktop.h"
#include "display/display_registry.h"
#include "log/log_redactor.h"
#include "persistence/registration_store.h"
#include "persistence/saved_registrations_json.h"
#include "support/log_capture.h"
#include "support/memory_defaults.h"
#include "worker/ax.h"

namespace pivora {

// The store as the launch restore leaves it, without running one.
class RegistrationStoreTestPeer {
public:
    // Fills the private members a restore would fill, so a test can start from a chosen mix of
    // pending slots, known identities and saved order. With the defaults the store is ready and
    // remembers nothing.
    static void makeReady(RegistrationStore& store, std::vector<SavedSlot> pending = {},
                          RegistrationMatcher::KnownRecords known = {}, RegistrationMatcher::SlotOrder order = {},
                          bool sessionOnly = false) {
        store.pending_ = std::move(pending);
        // Copied before the next line moves `known` away; with the two lines swapped this would
        // copy from a moved-from map and the store could start without its identities.
        store.lastIdentity_ = known;
        store.known_ = std::move(known);
        store.originalOrder_ = std::move(order);
        store.sessionOnly_ = sessionOnly;
        // Until this is set, by the peer or by restore(), a save returns nullopt and writes
        // nothing.
        store.ready_ = true;
    }
};

namespace {

using Peer = RegistrationStoreTestPeer;
using Json = nlohmann::json;

constexpr std::int32_t editor = 700;
// The half second is exact in a double, so a launch time that has been through the JSON text can
// still be compared with ==.
constexpr double launch = 1'700'000'000.5;
const std::string bundle = "org.example.Editor";

// Leaves `goneAt` and `identifiedBy` at their defaults; a test that expects either sets it on a
// copy of this record.
SavedWindow saved(std::uint32_t number) { return {bundle, editor, launch, number}; }
// The defaults describe the same slot that live() builds, display D1, slot 0, current 0, so a
// stored document can be compared with the live state without repeating them.
SavedSlot savedSlot(std::vector<SavedWindow> windows, int current = 0, std::string display = "D1", int slot = 0) {
    return {std::move(display), SlotID{slot}, current, std::move(windows)};
}
// Version 1 is the one load() accepts; LoadSetsAnUnreadableDocumentAside builds its refused
// document by hand with version 3.
SavedRegistrations doc(std::vector<SavedSlot> slots) { return {1, std::move(slots)}; }
// For documents whose records carry a `goneAt` that the test does not spell out: order and
// membership can then be compared without comparing whole records.
std::vector<std::uint32_t> windowNumbersOf(const SavedSlot& slot) {
    std::vector<std::uint32_t> numbers;
    for (const SavedWindow& window : slot.windows) numbers.push_back(window.windowID);
    return numbers;
}

// Holds the desktop, the defaults and the log across relaunches while the store itself is
// replaced, so what passes from one store to the next has to go through the defaults. The desktop
// starts with one process, the editor, which open() gives its windows to.
class RegistrationStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One constant serves as both start time and launch date, so the expected records and the
        // expected proofs can use the same number.
        ASSERT_TRUE(desktop.addProcess(
            {.pid = editor, .startTime = launch, .name = "Editor", .bundleIdentifier = bundle, .launchDate = launch}));
    }

    // A new store on the same defaults, as at the next launch.
    RegistrationStore& relaunch(bool shutdownProtection = true) {
        store_.reset();
        return store_.emplace(defaults, log.log(), desktop.virtualClock(), shutdownProtection);
    }
    // Builds a store on first use if the test made none. That store has had no restore, so a test
    // that goes straight to save() or capture() is testing the state before the launch restore.
    RegistrationStore& store() { return store_ ? *store_ : relaunch(); }
    RegistrationStore& readyStore(bool shutdownProtection = true) {
        RegistrationStore& made = relaunch(shutdownProtection);
        Peer::makeReady(made);
        return made;
    }

    std::uint32_t open(Rect frame) { return desktop.addWindow(editor, {.frame = frame}); }
    // The Uuid generated here is kept just for a number seen for the first time; later calls
    // return the stored one. A window therefore keeps its registration id over repeated live()
    // calls and over relaunches.
    Uuid idOf(std::uint32_t number) { return ids.try_emplace(number, Uuid::generate()).first->second; }

    // The registration of a window as the slot engine lists it.
    LiveSlot::Item item(std::uint32_t number, std::optional<WindowProof> proof = std::nullopt) {
        // The element is looked up once and captured by value below. The frame in the item is the
        // one at this moment, while the reader closure asks again when called, so after a move the
        // two can differ until the item is built anew.
        const Element element = desktop.windowElement(number);
        return {idOf(number),
                editor,
                ax.frame(element),
                std::move(proof),
                [reader = ax, element] { return reader.frame(element); },
                [element](const Element& other) { return other == element; },
                nullptr};
    }
    // One slot of the first display holding the windows.
    std::vector<LiveSlot> live(const std::vector<std::uint32_t>& numbers, int current = 0) {
        // `current` is an index into the items, in the order of `numbers`; -1 stands for no
        // current window.
        LiveSlot slot{"D1", 0, current, {}};
        for (const std::uint32_t number : numbers) slot.items.push_back(item(number));
        return {slot};
    }
    RestoreEnvironment env() {
        // Built anew at each call, so it shows the desktop as it is then. A test must change the
        // desktop first, for example take the window list away, and call this afterwards.
        return RestoreEnvironment::live(desktop.accessibility(), desktop.windowList(), desktop.processes(), registry,
                                        redactor);
    }
    // Two results are easily confused: nullopt means that nothing was saved, an empty Warnings
    // means that the save succeeded with nobody to warn.
    std::optional<RegistrationStore::Warnings> save(const std::vector<LiveSlot>& slots) {
        return store().save(slots, env());
    }

    std::optional<SavedRegistrations> stored() const {
        // Reads the text from the defaults rather than asking the store, so the checks see what
        // was really written. A missing key and undecodable text both give nullopt; tests that
        // must tell them apart read the defaults directly.
        const std::optional<std::string> text = defaults.getString(RegistrationStore::key);
        return text ? decodeSavedRegistrations(*text) : std::nullopt;
    }
    std::vector<std::string> messages() { return log.messages(); }

    SimDesktop desktop;
    DisplayRegistry registry;
    LogRedactor redactor;
    // Must stay below `desktop` and `redactor`: members are initialised in order of declaration,
    // and this one is built from both.
    AX ax{desktop.accessibility(), redactor};
    LogCapture log;
    MemoryDefaults defaults;
    std::map<std::uint32_t, Uuid> ids;

private:
    // Declared after the desktop, log and defaults it is built from, so it is destroyed before
    // them.
    std::optional<RegistrationStore> store_;
};

// ---- Saving ----

TEST_F(RegistrationStoreTest, ASaveBeforeTheLaunchRestoreDoesNothing) {
    const std::uint32_t window = open({0, 0, 800, 600});
    EXPECT_EQ(save(live({window})), std::nullopt);
    EXPECT_EQ(store().lastSaved(), std::nullopt);
    EXPECT_TRUE(defaults.writes().empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(RegistrationStoreTest, AnUnchangedStateIsWrittenOnce) {
    readyStore();
    const std::uint32_t left = open({0, 0, 800, 600});
    const std::uint32_t right = open({800, 0, 800, 600});

    EXPECT_EQ(save(live({left, right}, 1)), RegistrationStore::Warnings{});
    EXPECT_EQ(stored(), doc({savedSlot({saved(left), saved(right)}, 1)}));
    // The result is the same as for a save that wrote, so the list of writes below is what shows
    // that this one was skipped. It holds one key name for each write.
    EXPECT_EQ(save(live({left, right}, 1)), RegistrationStore::Warnings{});
    EXPECT_EQ(defaults.writes(), std::vector<std::string>{"registrations"});

    // Same windows, but the current one changes from index 1 to 0; that alone must be enough for a
    // second write.
    EXPECT_EQ(save(live({left, right}, 0)), RegistrationStore::Warnings{});
    EXPECT_EQ(stored(), doc({savedSlot({saved(left), saved(right)}, 0)}));
    EXPECT_EQ(defaults.writes().size(), 2u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(RegistrationStoreTest, WithoutAWindowListTheSavedDataIsKept) {
    readyStore();
    const std::uint32_t window = open({0, 0, 800, 600});
    save(live({window}));
    desktop.setWindowListAvailable(false);

    // A second window is registered as well, so the state differs from the saved one. With an
    // unchanged state the skipped write would prove nothing about the missing list.
    EXPECT_EQ(save(live({window, open({800, 0, 800, 600})})), std::nullopt);
    EXPECT_EQ(stored(), doc({savedSlot({saved(window)})}));
    // Memory has to agree with the defaults here: were the unsaved state remembered as saved, the
    // next save could take it for written and skip it.
    EXPECT_EQ(store().lastSaved(), doc({savedSlot({saved(window)})}));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"SAVE: window list unavailable — not saved this time (saved data kept)"});
}

// At a lost connection the last save found no window list and wrote nothing: a registration
// and a switch made just before a logout were lost. The identities proven meanwhile are in
// memory; what only the server could tell is kept as saved last.
TEST_F(RegistrationStoreTest, TheLastSaveWithoutAWindowListWritesWhatWasProvenLast) {
    const std::uint32_t kept = open({0, 0, 800, 600});
    const std::uint32_t first = open({0, 0, 800, 600});
    const std::uint32_t closed = open({0, 0, 800, 600});
    // `kept` waits on D2 and is not registered, so in the last save its record can come from
    // nowhere but the pending slots.
    Peer::makeReady(relaunch(), {savedSlot({saved(kept)}, 0, "D2")});
    const std::uint32_t second = open({800, 0, 800, 600});
    // Saves [first, closed] on D1. This document is what later gives `closed` its place between
    // the two others.
    ASSERT_TRUE(save(live({first, closed})));
    // Registered after that save: its identity comes from the capture, as after every change.
    store().capture(live({first, closed, second}), [this] { return env(); });
    // Taken away after the capture, which needed the list to prove `second`. The environment is
    // built after this line, so its flag shows the list as missing.
    desktop.setWindowListAvailable(false);
    RestoreEnvironment withoutList = env();
    ASSERT_TRUE(withoutList.cgListUnavailable);

    // `closed` went with its application just before; `second` is shown after a switch.
    ASSERT_TRUE(store().saveRemembered(live({first, second}, 1), withoutList));
    const std::optional<SavedRegistrations> document = stored();
    ASSERT_TRUE(document);
    ASSERT_EQ(document->slots.size(), 2u);
    // The live slot lists [first, second]. `closed` returns to where it was saved, behind `first`,
    // which gives [first, closed, second].
    EXPECT_EQ(windowNumbersOf(document->slots[0]), (std::vector<std::uint32_t>{first, closed, second}));
    // The current window is `second`, at live index 1; with `closed` put in before it, the same
    // window has index 2 in the document.
    EXPECT_EQ(document->slots[0].current, 2);
    EXPECT_TRUE(document->slots[0].windows[1].goneAt) << "a window gone just before is kept as recently gone";
    EXPECT_EQ(document->slots[1], savedSlot({saved(kept)}, 0, "D2")) << "the pending window stays as saved";
}

TEST_F(RegistrationStoreTest, AWarningIsLoggedOnceAndClearedOnce) {
    readyStore();
    // Two windows at one frame, and no window numbers to tell them apart by.
    desktop.setWindowNumbersHidden(true);
    const std::uint32_t back = open({0, 0, 800, 600});
    const std::uint32_t front = open({0, 0, 800, 600});
    // The first text is the one that reappears in the log lines below; the second is its Japanese
    // counterpart.
    const NotSaved shared{"2 windows of the app share this frame (identity not proven)",
                          "同じアプリの2枚のウインドウが同じ位置にあり、区別できません"};

    EXPECT_EQ(save(live({back, front})), (RegistrationStore::Warnings{{idOf(back), shared}, {idOf(front), shared}}));
    // The warnings are returned again while they last, since the caller needs the present state;
    // it is the log that must not repeat them.
    EXPECT_EQ(save(live({back, front})), (RegistrationStore::Warnings{{idOf(back), shared}, {idOf(front), shared}}));
    // With both windows left out the slot goes too: the document has no slots, not one slot
    // without windows.
    EXPECT_EQ(stored(), doc({}));
    // Now each frame belongs to one window, which is enough to tell them apart although the
    // numbers stay hidden.
    desktop.move(front, {800, 0, 800, 600});
    EXPECT_EQ(save(live({back, front})), RegistrationStore::Warnings{});
    EXPECT_EQ(stored(), doc({savedSlot({saved(back), saved(front)})}));

    const std::string notSaved =
        " not saved — 2 windows of the app share this frame (identity not proven) "
        "(still registered; warning shown)";
    // Four lines from three saves: two from the first, none from the second, two from the third.
    // Slot and position are counted from 1 in the log, so slot 0, item 0 reads "slot 1 [1]".
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "SAVE: slot 1 [1] pid=700" + notSaved,
                              "SAVE: slot 1 [2] pid=700" + notSaved,
                              "SAVE: slot 1 [1] pid=700 saved again — warning cleared",
                              "SAVE: slot 1 [2] pid=700 saved again — warning cleared",
                          }));
}

// A registration in a slot the saved document cannot hold makes every document of the
// store unencodable while it lasts: said once, and the state after it is written, whatever
// the stored bytes are.
TEST_F(RegistrationStoreTest, ADocumentThatCannotBeEncodedIsSaidOnceAndWrittenOnceItCanBe) {
    // Without shutdown protection, which would keep the vanished registration a while.
    readyStore(false);
    const std::uint32_t first = open({0, 0, 800, 600});
    const std::uint32_t second = open({800, 0, 800, 600});
    save(live({first}));
    std::vector<LiveSlot> withBeyond = live({first, second});
    // Slots run from 0 to 3, so 4 is the first index that the document cannot hold. `second` is
    // new as well, to show that the encodable part is not written by itself.
    withBeyond.push_back({"D1", 4, 0, {item(open({0, 600, 800, 300}))}});

    EXPECT_EQ(save(withBeyond), std::nullopt);
    EXPECT_EQ(save(withBeyond), std::nullopt);
    // The last good document stays whole: `second` is missing from it although its own slot could
    // have been saved.
    EXPECT_EQ(stored(), doc({savedSlot({saved(first)})}));
    // The slot beyond is gone from the live state, so this save encodes, brings in `second` and
    // logs the recovery line once.
    EXPECT_EQ(save(live({first, second})), RegistrationStore::Warnings{});
    EXPECT_EQ(stored(), doc({savedSlot({saved(first), saved(second)})}));
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "SAVE: registrations could not be encoded — tried again at the next save",
                              "SAVE: registrations written again",
                          }));
}

TEST_F(RegistrationStoreTest, SessionOnlySavesButWarnsNoOne) {
    Peer::makeReady(relaunch(), {}, {}, {}, true);
    desktop.setWindowNumbersHidden(true);
    const std::uint32_t back = open({0, 0, 800, 600});
    const std::uint32_t front = open({0, 0, 800, 600});
    const std::uint32_t alone = open({800, 0, 800, 600});

    EXPECT_EQ(save(live({back, front, alone}, 2)), RegistrationStore::Warnings{});
    // `alone` is the third live item, so current is 2. The two indistinguishable windows are left
    // out, it becomes the first record, and current is carried over to 0.
    EXPECT_EQ(stored(), doc({savedSlot({saved(alone)}, 0)}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(RegistrationStoreTest, PendingWindowsAreSavedWhileTheirWindowsLast) {
    constexpr std::int32_t mail = 701;
    ASSERT_TRUE(desktop.addProcess({.pid = mail, .bundleIdentifier = "org.example.Mail", .launchDate = launch}));
    const std::uint32_t waiting = open({0, 0, 800, 600});
    const std::uint32_t ofMail = desktop.addWindow(mail, {.frame = {800, 0, 800, 600}});
    // Written out because saved() gives records of the editor.
    const SavedWindow mailWindow{"org.example.Mail", mail, launch, ofMail};
    // Without shutdown protection, which would keep the vanished one for a while.
    Peer::makeReady(relaunch(false), {savedSlot({saved(waiting)}, 0, "D2", 1), savedSlot({mailWindow}, 0, "D3")});

    // No live slot at all: the document written here consists of the pending slots.
    EXPECT_EQ(save({}), RegistrationStore::Warnings{});
    EXPECT_EQ(store().unrestoredCounts(),
              (std::vector<RegistrationStore::UnrestoredCount>{{"D2", 1, 1}, {"D3", 0, 1}}));
    // The exit takes the Mail window with it, so its pending record is dropped from the counts and
    // from the document. `waiting` stays since its window is still open.
    desktop.exitProcess(mail);
    save({});
    EXPECT_EQ(store().unrestoredCounts(), (std::vector<RegistrationStore::UnrestoredCount>{{"D2", 1, 1}}));
    EXPECT_EQ(stored(), doc({savedSlot({saved(waiting)}, 0, "D2", 1)}));
}

TEST_F(RegistrationStoreTest, VanishedWindowsAreKeptForTwoMinutesAndCounted) {
    readyStore();
    const std::uint32_t kept = open({0, 0, 800, 600});
    const std::uint32_t closing = open({800, 0, 800, 600});
    save(live({kept, closing}));
    desktop.virtualClock().advance(seconds(5));
    // The virtual clock moves when a test moves it, so the time read here is exactly the one the
    // next save notes as `goneAt`.
    const double closedAt = desktop.virtualClock().secondsSince1970();
    desktop.close(closing);

    save(live({kept}));
    SavedWindow gone = saved(closing);
    gone.goneAt = closedAt;
    EXPECT_EQ(stored(), doc({savedSlot({saved(kept), gone})}));
    // Exactly 120 seconds after closing the record is still kept, and with the first `goneAt`. If
    // each save renewed that time, the record would never expire.
    desktop.virtualClock().advance(seconds(120));
    save(live({kept}));
    EXPECT_EQ(stored(), doc({savedSlot({saved(kept), gone})}));
    // At 121 seconds it is past the limit and the next save drops it.
    desktop.virtualClock().advance(seconds(1));
    save(live({kept}));
    EXPECT_EQ(stored(), doc({savedSlot({saved(kept)})}));
    // Logged when the number of kept records changes, 0 to 1 and 1 to 0; the save at 120 seconds
    // still counts 1 and adds no line.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "REGISTRATIONS: 1 recently gone kept for 120s (shutdown protection)",
                              "REGISTRATIONS: 0 recently gone kept for 120s (shutdown protection)",
                          }));
}

TEST_F(RegistrationStoreTest, WithoutShutdownProtectionVanishedWindowsGoAtOnce) {
    readyStore(false);
    const std::uint32_t kept = open({0, 0, 800, 600});
    const std::uint32_t closing = open({800, 0, 800, 600});
    save(live({kept, closing}));
    desktop.close(closing);
    // The same steps as in the test before, but a single save after the closing drops the record,
    // with no time passing and no line logged.
    save(live({kept}));
    EXPECT_EQ(stored(), doc({savedSlot({saved(kept)})}));
    EXPECT_TRUE(messages().empty());
}

// ---- The stored document at launch ----

TEST_F(RegistrationStoreTest, LoadSetsAnUnreadableDocumentAside) {
    // No window 11 exists on the desktop. load() only decodes, so whether the windows are there
    // does not matter yet.
    const std::string valid = *encodeSavedRegistrations(doc({savedSlot({saved(11)})}));
    // Encoding accepts version 3; it is the reading side that refuses it, which makes this a
    // well-formed document that load() must still set aside.
    const std::string otherVersion = *encodeSavedRegistrations({3, {savedSlot({saved(11)})}});
    const std::string setAside =
        "RESTORE: saved registrations unreadable — kept as registrations.unreadable, starting empty";
    const struct {
        const char* name;
        std::optional<std::string> text;
        SavedRegistrations loaded;
        bool unreadable;
    } cases[] = {
        {"None", std::nullopt, doc({}), false},
        {"Readable", valid, doc({savedSlot({saved(11)})}), false},
        {"Version3", otherVersion, doc({}), true},
        {"NotJSON", "{\"version\": 1, \"slots\": [", doc({}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Own defaults and log for each case, so a key set aside by one case cannot be seen by the
        // next.
        MemoryDefaults fresh;
        if (c.text) fresh.setString(RegistrationStore::key, *c.text);
        LogCapture lines;
        RegistrationStore loader(fresh, lines.log(), desktop.virtualClock(), true);

        EXPECT_EQ(loader.load(), c.loaded);
        if (c.unreadable) {
            // The text moves unchanged to the other key and the original key is removed, so a
            // later save can write there without destroying it.
            EXPECT_EQ(fresh.getString(RegistrationStore::unreadableKey), c.text);
            EXPECT_FALSE(fresh.contains(RegistrationStore::key));
            EXPECT_EQ(lines.messages(), std::vector<std::string>{setAside});
        } else {
            EXPECT_EQ(fresh.getString(RegistrationStore::key), c.text);
            EXPECT_FALSE(fresh.contains(RegistrationStore::unreadableKey));
            EXPECT_TRUE(lines.messages().empty());
        }
        // Once set aside, it is gone: the next launch starts empty without a word.
        EXPECT_EQ(loader.load(), c.loaded);
        // Counts the lines of both loads together: still one for an unreadable document, as the
        // second load finds no key.
        EXPECT_EQ(lines.messages().size(), c.unreadable ? 1u : 0u);
    }
}

// ---- Unregistered by the user ----

TEST_F(RegistrationStoreTest, WhatTheUserUnregistersLeavesTheSavedData) {
    readyStore();
    const std::uint32_t removed = open({0, 0, 800, 600});
    const std::uint32_t staying = open({800, 0, 800, 600});
    save(live({removed, staying}, 0));

    // The removed window was the current one, at index 0. `staying` moves up from 1 to 0 but does
    // not inherit the role, so current becomes -1.
    store().removedByUser({idOf(removed)});
    EXPECT_EQ(stored(), doc({savedSlot({saved(staying)}, -1)}));
    EXPECT_EQ(store().identity(idOf(removed)), std::nullopt);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"REGISTRATIONS: 1 unregistered by the user — removed from the saved data"});
    // Not a window that vanished: nothing of it is kept at the next save.
    const std::size_t writes = defaults.writes().size();
    // Shutdown protection is on, so a window missing since the last save would be written back as
    // recently gone. The unchanged number of writes shows that the removal also reached the
    // store's own copy of the last save.
    save(live({staying}, -1));
    EXPECT_EQ(defaults.writes().size(), writes);
    EXPECT_EQ(store().lastSaved(), doc({savedSlot({saved(staying)}, -1)}));
}

TEST_F(RegistrationStoreTest, UnregisteringWithoutASavedIdentityChangesNothing) {
    readyStore();
    const std::uint32_t window = open({0, 0, 800, 600});
    save(live({window}));
    const std::vector<std::string> writes = defaults.writes();

    // An id that was never registered, so the store has no identity to look for in the saved data.
    store().removedByUser({Uuid::generate()});
    EXPECT_EQ(defaults.writes(), writes);
    EXPECT_TRUE(messages().empty());
}

TEST_F(RegistrationStoreTest, AnUnreadableStoredDocumentIsLeftToLoad) {
    readyStore();
    const std::uint32_t window = open({0, 0, 800, 600});
    save(live({window}));
    defaults.setString(RegistrationStore::key, "not JSON");

    // The removal takes effect in memory, where nothing is left, but the text that cannot be
    // decoded is neither overwritten nor set aside: setting aside is done by load().
    store().removedByUser({idOf(window)});
    EXPECT_EQ(defaults.getString(RegistrationStore::key), "not JSON");
    EXPECT_EQ(store().lastSaved(), doc({}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(RegistrationStoreTest, BeforeTheLaunchRestoreUnregisteringForgetsTheIdentityOnly) {
    const std::uint32_t window = open({0, 0, 800, 600});
    defaults.setString(RegistrationStore::key, *encodeSavedRegistrations(doc({savedSlot({saved(window)})})));
    // Capturing works before the restore, so an identity can exist while the stored document is
    // still waiting to be read.
    store().capture(live({window}), [this] { return env(); });
    ASSERT_EQ(store().identity(idOf(window)), saved(window));

    store().removedByUser({idOf(window)});
    EXPECT_EQ(store().identity(idOf(window)), std::nullopt);
    // The document belongs to the restore that has not run yet, so the removal must not touch it.
    EXPECT_EQ(stored(), doc({savedSlot({saved(window)})}));
    EXPECT_TRUE(messages().empty());
}

// ---- Power off ----

TEST_F(RegistrationStoreTest, APowerOffPausesSavingForFiveMinutesWhateverTheCalendarClockDoes) {
    const std::uint32_t window = open({0, 0, 800, 600});
    const struct {
        const char* name;
        double wallStep;  // seconds the calendar clock is set by during the pause
    } cases[] = {{"Steady", 0}, {"SetBackAnHour", -3600}, {"SetForwardAnHour", 3600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, since the pause belongs to the store that was frozen. Clock
        // and log carry on from the case before, which is why times are taken relative to now and
        // three lines are expected at the end.
        RegistrationStore& paused = readyStore();
        paused.freezeForPowerOff();
        VirtualClock& clock = desktop.virtualClock();
        // Steps the calendar without letting time pass. A pause measured by the calendar would
        // already be over at the next save when set forward an hour, and would last 3900 seconds
        // when set back.
        clock.setWall(clock.secondsSince1970() + c.wallStep);
        EXPECT_EQ(save(live({window})), std::nullopt);
        clock.advance(seconds(299));
        EXPECT_EQ(save(live({window})), std::nullopt);
        // 299 + 1 = 300 seconds: the pause is over at the limit itself, not one second later.
        clock.advance(seconds(1));
        EXPECT_EQ(save(live({window})), RegistrationStore::Warnings{});
    }
    EXPECT_EQ(
        startingWith(messages(), "REGISTRATIONS: power off"),
        std::vector<std::string>(3, "REGISTRATIONS: power off requested — saving paused for 300s (saved layout kept)"));
}

TEST_F(RegistrationStoreTest, WithoutShutdownProtectionAPowerOffDoesNotPause) {
    readyStore(false).freezeForPowerOff();
    EXPECT_EQ(save(live({open({0, 0, 800, 600})})), RegistrationStore::Warnings{});
    EXPECT_TRUE(messages().empty());
}

// ---- Where a window registered again belongs ----

TEST_F(RegistrationStoreTest, OriginalPlaceFollowsTheSavedOrder) {
    SavedWindow byExclusion = saved(14);
    byExclusion.identifiedBy = "exclusion";
    // The order key is the display and the slot index joined by a bar. 15 is pending but missing
    // from the order, and 14 is in both but was saved by exclusion, so each can test one condition
    // alone.
    Peer::makeReady(relaunch(), {savedSlot({saved(11), saved(12), saved(13), byExclusion, saved(15)})}, {},
                    {{"D1|0", {11, 12, 13, 14}}});
    const auto proof = [](std::uint32_t number, std::string method = "window number", std::int32_t pid = editor) {
        return WindowProof{number, pid, launch, std::move(method)};
    };
    using Live = std::vector<std::optional<std::uint32_t>>;
    // `live` gives the window numbers registered in the slot now, nullopt for one whose number is
    // unknown. `place` is the index to insert at, nullopt when the window has no proven place to
    // go back to.
    const struct {
        const char* name;
        WindowProof proof;
        std::string display;
        Live live;
        std::optional<std::size_t> place;
    } cases[] = {
        {"SavedFirst", proof(11), "D1", {90, 91, 12}, 0},
        {"BehindItsNeighbour", proof(13), "D1", {90, std::nullopt, 11}, 3},
        {"BehindTheNearestNeighbour", proof(13), "D1", {11, 12, 90}, 2},
        {"NoNeighbourRegistered", proof(13), "D1", {90, std::nullopt}, 0},
        {"ProvenByExclusion", proof(12, "only window left at this frame"), "D1", {11}, std::nullopt},
        {"SavedByExclusion", proof(14), "D1", {11}, std::nullopt},
        {"NotInTheSavedOrder", proof(15), "D1", {11}, std::nullopt},
        {"NotPending", proof(16), "D1", {11}, std::nullopt},
        {"OfAnotherProcess", proof(12, "window number", editor + 1), "D1", {11}, std::nullopt},
        {"AnotherSlot", proof(12), "D2", {11}, std::nullopt},
    };
    // One store answers for the whole table, so asking for a place must not use up the pending
    // record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The nearest earlier window in the saved order decides. For 13 that is 12, then 11: in
        // {90, none, 11} only 11 is there, at index 2, so the place is 3; in {11, 12, 90} it is
        // 12, at 1, so 2. With no earlier one registered the place is 0, even if a later one
        // stands further back.
        EXPECT_EQ(store().originalPlace(c.proof, c.display, 0, c.live), c.place);
    }
}

// ---- Capture of identities and proofs ----

TEST_F(RegistrationStoreTest, CaptureBuildsNoEnvironmentWhenNothingIsMissing) {
    readyStore();
    const std::uint32_t window = open({0, 0, 800, 600});
    const WindowProof proof{window, editor, launch, "window number"};
    LiveSlot proven{"D1", 0, 0, {item(window, proof)}};
    // The item brings its proof and this save gives the store the identity, so the capture below
    // lacks neither.
    save({proven});

    int built = 0;
    // capture() takes a function instead of a finished environment so that the cost of building
    // one is paid when something has to be proven.
    EXPECT_TRUE(store()
                    .capture({proven},
                             [&] {
                                 ++built;
                                 return env();
                             })
                    .empty());
    EXPECT_EQ(built, 0);
}

TEST_F(RegistrationStoreTest, CaptureProvesWhatLacksAProof) {
    const std::uint32_t window = open({0, 0, 800, 600});
    int built = 0;
    // The item has no proof and the store no identity, so both are established in one go: the
    // proof is returned to the caller, the identity stays in the store.
    const auto proofs = store().capture(live({window}), [&] {
        ++built;
        return env();
    });
    EXPECT_EQ(built, 1);
    EXPECT_EQ(
        proofs,
        (std::unordered_map<Uuid, WindowProof>{{idOf(window), WindowProof{window, editor, launch, "window number"}}}));
    EXPECT_EQ(store().identity(idOf(window)), saved(window));
}

// In a stack with no window numbers, the identity the launch restore established tells
// the registration's window.
TEST_F(RegistrationStoreTest, CaptureProvesAStackedWindowByItsRestoredIdentity) {
    desktop.setWindowNumbersHidden(true);
    const std::uint32_t back = open({0, 0, 800, 600});
    const std::uint32_t front = open({0, 0, 800, 600});
    // The store knows `back` alone. Nothing tells it which window `front` is registered for,
    // except that one is left over.
    Peer::makeReady(relaunch(), {}, {{idOf(back), saved(back)}});

    const auto proofs = store().capture(live({back, front}), [this] { return env(); });
    // Being the last one left at the frame is not taken as proof: `front` is missing here and gets
    // no identity below.
    EXPECT_EQ(
        proofs,
        (std::unordered_map<Uuid, WindowProof>{{idOf(back), WindowProof{back, editor, launch, "identified earlier"}}}));
    EXPECT_EQ(store().identity(idOf(front)), std::nullopt);
}

// ---- The launch restore ----

class RegistrationStoreRestoreTest : public RegistrationStoreTest {
protected:
    // Every display active, access granted: only the windows decide.
    RestoreEnvironment launchEnv() {
        RestoreEnvironment made = env();
        made.isTrusted = true;
        // Says yes to any name, so the "D1" of the test documents counts as active whatever
        // displays the desktop has.
        made.isDisplayActive = [](const std::string&) { return true; };
        return made;
    }
    // Has to be called before the restore that is to read the document. It dereferences the
    // encoder's result, so the document must be one that can be encoded.
    void storeDocument(const SavedRegistrations& document) {
        defaults.setString(RegistrationStore::key, *encodeSavedRegistrations(document));
    }
};

TEST_F(RegistrationStoreRestoreTest, RestoredWindowsGetTheirIdentityAndTheSavedOrderIsTheFirstSlotsOfAKey) {
    const std::uint32_t first = open({0, 0, 800, 600});
    const std::uint32_t second = open({800, 0, 800, 600});
    // Two saved slots with one key: the first one tells where windows go back.
    storeDocument(doc({savedSlot({saved(first), saved(second)}), savedSlot({saved(second), saved(first)})}));

    // The engine takes the first window only; the second stays pending.
    const Uuid id = Uuid::generate();
    // The callback stands in for the engine: it gets the plan and answers with the ids under which
    // it registered windows, together with their saved records. The store takes the identities
    // from that answer, not from the plan.
    relaunch().restore(launchEnv(), false, [&](const RestorePlan&) {
        return std::vector<std::pair<Uuid, SavedWindow>>{{id, saved(first)}};
    });
    EXPECT_TRUE(store().ready());
    EXPECT_EQ(store().identity(id), saved(first));
    const WindowProof proof{second, editor, launch, "unique frame"};
    // In the first slot's order `second` follows `first`, which is at live index 0, so the place
    // is 1. By the reversed order of the other slot it would have been 0.
    EXPECT_EQ(store().originalPlace(proof, "D1", 0, {first}), std::optional<std::size_t>(1));
}

TEST_F(RegistrationStoreRestoreTest, PlannedWindowsTheEngineDidNotTakeStaySaved) {
    const std::uint32_t window = open({0, 0, 800, 600});
    storeDocument(doc({savedSlot({saved(window)})}));

    // The engine refuses the plan: windows were registered already.
    relaunch().restore(launchEnv(), false,
                       [](const RestorePlan&) { return std::vector<std::pair<Uuid, SavedWindow>>{}; });
    // Planned but not reported as taken, the window counts as unrestored, that is as pending.
    EXPECT_EQ(store().unrestoredCounts(), (std::vector<RegistrationStore::UnrestoredCount>{{"D1", 0, 1}}));
    EXPECT_EQ(save({}), RegistrationStore::Warnings{});
    EXPECT_EQ(stored(), doc({savedSlot({saved(window)})})) << "a window the engine did not take was lost";
}

TEST_F(RegistrationStoreRestoreTest, AWindowRestoredThatClosesBeforeTheFirstSaveIsKeptAsRecentlyGone) {
    const std::uint32_t first = open({0, 0, 800, 600});
    const std::uint32_t second = open({0, 0, 800, 600});
    const std::uint32_t goneAtLaunch = 9999;  // no such window: offered, not kept
    storeDocument(doc({savedSlot({saved(first), saved(second), saved(goneAtLaunch)})}));
    relaunch().restore(launchEnv(), false, [&](const RestorePlan&) {
        return std::vector<std::pair<Uuid, SavedWindow>>{{idOf(first), saved(first)}, {idOf(second), saved(second)}};
    });
    // Closed before any save of this launch, so the only trace of `second` is the document the
    // restore read and the identities it handed out.
    desktop.close(second);
    ASSERT_TRUE(save(live({first})));
    const std::optional<SavedRegistrations> document = stored();
    ASSERT_TRUE(document);
    ASSERT_EQ(document->slots.size(), 1u);
    // Both restored windows are there in their saved order, while the record without a window,
    // 9999, is not written back.
    ASSERT_EQ(windowNumbersOf(document->slots[0]), (std::vector<std::uint32_t>{first, second}));
    EXPECT_FALSE(document->slots[0].windows[0].goneAt);
    EXPECT_TRUE(document->slots[0].windows[1].goneAt) << "not marked recently gone";
}

// The records the plan drops were kept as the last save, and the first save wrote them back
// as recently gone for two minutes.
TEST_F(RegistrationStoreRestoreTest, RecordsThePlanDropsAreNotWrittenBackByTheFirstSave) {
    const std::uint32_t restored = open({0, 0, 800, 600});
    const struct {
        const char* name;
        // A function rather than a record, so the dialog window is opened when its case runs and
        // not while the table is built.
        std::function<SavedWindow()> dropped;
    } cases[] = {
        {"not a standard window",
         [&] {
             return saved(desktop.addWindow(editor, {.subrole = "AXDialog", .frame = {800, 0, 400, 300}}));
         }},
        {"duplicate record", [&] { return saved(restored); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeDocument(doc({savedSlot({saved(restored), c.dropped()})}));
        // The engine takes everything the plan still holds. A second record in the stored document
        // could therefore only come from the one the plan dropped.
        relaunch().restore(launchEnv(), false, [&](const RestorePlan&) {
            return std::vector<std::pair<Uuid, SavedWindow>>{{idOf(restored), saved(restored)}};
        });
        ASSERT_TRUE(save(live({restored})));
        EXPECT_EQ(stored(), doc({savedSlot({saved(restored)})}));
    }
}

TEST_F(RegistrationStoreRestoreTest, SessionOnlyReadsNothingAndStartsEmpty) {
    const std::uint32_t window = open({0, 0, 800, 600});
    storeDocument(doc({savedSlot({saved(window)})}));
    bool applied = false;
    // With session only set, the plan is not even offered: the callback must not run, and the
    // result is empty.
    EXPECT_TRUE(relaunch()
                    .restore(launchEnv(), true,
                             [&applied](const RestorePlan&) {
                                 applied = true;
                                 return std::vector<std::pair<Uuid, SavedWindow>>{};
                             })
                    .empty());
    EXPECT_FALSE(applied);
    EXPECT_EQ(messages(), std::vector<std::string>{"RESTORE: session only — saved registrations are not read or "
                                                   "restored; this launch starts with none"});
    // Saving still works in this mode, and the store starts from nothing, so this first save
    // replaces the earlier document with an empty one.
    EXPECT_EQ(save({}), RegistrationStore::Warnings{});
    EXPECT_EQ(stored(), doc({}));
}

}  // namespace
}  // namespace pivora
