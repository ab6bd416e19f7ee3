// The registrations across a restart on the simulated desktop: saved a second after the last
// change, paused around a power-off, and at the next launch registered again in their saved
// order without anything moving, kept for later, or turned into restore candidates.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/layout_preset.h"
#include "display/monitor_info.h"
#include "persistence/restore_candidates_json.h"
#include "persistence/saved_registrations_json.h"
#include "restore/registration_persistence.h"
#include "support/desktop_fixture.h"
#include "support/slot_engine_rig.h"

namespace pivora {
namespace {

constexpr std::int32_t editorPID = 100;
const std::string editor = "org.example.Editor";

class RegistrationPersistenceTest : public DesktopFixture {
protected:
    // One run of the program: the slot engine and the persistence road, each snapshot
    // handled as the delegate does.
    struct Session {
        Session(RegistrationPersistenceTest& test, int number)
            : logFile(test.folder / ("session" + std::to_string(number) + ".log")),
              rig(test.desktop, test.redactor, logFile, [&test](auto block) { test.mainQueue.post(std::move(block)); }),
              persistence(RegistrationPersistence::create(
                  {{.worker = *rig.worker,
                    .desktop = test.desktop,
                    .displays = rig.registry,
                    .log = *rig.log,
                    .redactor = test.redactor,
                    .postToMain = [&test](auto block) { test.mainQueue.post(std::move(block)); }},
                   test.defaults(),
                   true},
                  rig.manager)) {
            rig.manager->model().onSnapshot = [this](const SlotSnapshot& published) {
                snapshot = published;
                persistence->scheduleSave();
                persistence->captureIdentities();
            };
        }

        std::vector<std::string> messages() {
            rig.log->flush();
            return messagesInFile(logFile);
        }

        const std::filesystem::path logFile;
        SlotEngineRig rig;
        std::shared_ptr<RegistrationPersistence> persistence;
        SlotSnapshot snapshot;
    };

    RegistrationPersistenceTest() {
        EXPECT_TRUE(desktop.addProcess(
            {.pid = editorPID, .startTime = 1'700'000'000.0, .name = "Editor", .bundleIdentifier = editor}));
    }

    // Starts a run and lets its launch restore finish.
    std::unique_ptr<Session> launch() {
        auto session = std::make_unique<Session>(*this, ++launches_);
        session->persistence->restoreAtLaunch();
        settle(*session);
        return session;
    }

    // Lets the worker and the main queue run what is due, then what that posted.
    void settle(Session& session) {
        for (int round = 0; round < 3; ++round) {
            DesktopFixture::settle(*session.rig.worker);
            mainQueue.drain();
        }
    }

    void advance(Session& session, double secondsForward) {
        desktop.virtualClock().advance(seconds(secondsForward));
        settle(session);
    }

    std::uint32_t openWindow(const Rect& frame, std::int32_t pid = editorPID) {
        return desktop.addWindow(pid, {.title = "Notes " + std::to_string(++windows_), .frame = frame});
    }

    // Registers the window as the shortcut does: focused, then into the slot.
    void registerInto(Session& session, std::uint32_t window, const SlotKey& slot) {
        desktop.activate(window);
        session.rig.onWorker([&] {
            session.rig.manager->registrar().registerFocusedWindow(editorPID, "Editor", slot, session.rig.frames);
        });
        settle(session);
    }

    // The stored document, or nothing.
    std::optional<SavedRegistrations> saved() {
        const std::optional<std::string> text = defaults().getString("registrations");
        return text ? decodeSavedRegistrations(*text) : std::nullopt;
    }

    // The window numbers of each saved slot, in order.
    std::vector<std::vector<std::uint32_t>> savedNumbers() {
        std::vector<std::vector<std::uint32_t>> numbers;
        for (const SavedSlot& slot : saved().value_or(SavedRegistrations{}).slots) {
            numbers.emplace_back();
            for (const SavedWindow& window : slot.windows) numbers.back().push_back(window.windowID);
        }
        return numbers;
    }

    // One window registered into the left slot and saved, in a run that has ended.
    std::uint32_t registeredInARunOfItsOwn() {
        auto run = launch();
        const std::uint32_t window = openWindow({0, 0, 500, 400});
        registerInto(*run, window, run->rig.left);
        advance(*run, 1);
        return window;
    }

    // Three windows in the left slot and one in the right, saved: the left one shows the second.
    struct Layout {
        std::vector<std::uint32_t> left;
        std::uint32_t right = 0;
    };
    Layout registerFour(Session& session) {
        Layout layout;
        for (int i = 0; i < 3; ++i) {
            layout.left.push_back(openWindow({40.0 * i, 30, 500, 400}));
            registerInto(session, layout.left.back(), session.rig.left);
        }
        layout.right = openWindow({900, 100, 400, 300});
        registerInto(session, layout.right, session.rig.right);
        session.rig.onWorker(
            [&] { session.rig.manager->switcher().cycle(session.rig.left, session.rig.frames, editorPID, true); });
        settle(session);
        advance(session, 7);  // the switch verifies itself, then the save
        return layout;
    }

    static std::size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
        return static_cast<std::size_t>(
            std::ranges::count_if(lines, [&](const std::string& line) { return line.starts_with(prefix); }));
    }

private:
    int launches_ = 0;
    int windows_ = 0;
};

TEST_F(RegistrationPersistenceTest, ARestartRegistersEverySavedWindowAgainInOrderWithoutMovingAny) {
    Layout layout;
    std::optional<SavedRegistrations> before;
    {
        auto first = launch();
        layout = registerFour(*first);
        before = saved();
        ASSERT_TRUE(before);
        ASSERT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{layout.left, {layout.right}}));
    }
    desktop.clearRequests();

    auto second = launch();
    EXPECT_TRUE(desktop.requests().empty()) << "the restore moved or raised a window";
    const std::vector<std::string> lines = second->messages();
    EXPECT_EQ(countStarting(lines, "RESTORE: slot 1 ["), 3u);
    EXPECT_NE(std::ranges::find(lines, "RESTORE: 4 restored, 0 kept for later, 0 dropped"), lines.end());
    // The state after the restore is saved at once: the same windows, order and shown ones.
    EXPECT_EQ(saved()->slots.size(), before->slots.size());
    for (std::size_t i = 0; i < before->slots.size(); ++i) {
        EXPECT_EQ(saved()->slots[i].current, before->slots[i].current);
        EXPECT_EQ(savedNumbers()[i].size(), before->slots[i].windows.size());
    }
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{layout.left, {layout.right}}));
    const auto& left = second->snapshot.slots.at(second->rig.left);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_TRUE(left[static_cast<std::size_t>(before->slots[0].current)].isCurrent);
}

// Early at login no window manager runs yet, or one is still taking the windows over: the
// launch restore waits, the saved document stays as it is, and once a manager runs the
// restore runs then, once, followed by the launch's scan of the open windows.
TEST_F(RegistrationPersistenceTest, WithoutAWindowManagerTheLaunchRestoreWaitsForOne) {
    struct Case {
        const char* name;
        std::function<void(SimDesktop&, bool)> runs;
    };
    const std::vector<Case> cases{
        {"no window manager", [](SimDesktop& d, bool runs) { d.setTrusted(runs); }},
        {"a manager taking over", [](SimDesktop& d, bool runs) { d.setWindowListAvailable(runs); }},
    };
    Layout layout;
    {
        auto first = launch();
        layout = registerFour(*first);
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::optional<std::string> stored = defaults().getString("registrations");
        ASSERT_TRUE(stored);
        // Quit before a manager came, then started again until one comes.
        for (const bool arrives : {false, true}) {
            each.runs(desktop, false);
            auto session = launch();
            session->persistence->scheduleSave();
            advance(*session, 30);
            EXPECT_EQ(defaults().getString("registrations"), stored) << "the saved document was rewritten";
            EXPECT_FALSE(defaults().getString("restoreCandidates")) << "a waiting window became a candidate";
            std::vector<std::string> lines = session->messages();
            EXPECT_EQ(lines, std::vector<std::string>{"RESTORE: waiting for a window manager — the saved "
                                                      "registrations are kept as they are"});
            if (!arrives) continue;

            each.runs(desktop, true);
            // As the delegate passes it on at every check that finds one; only the first counts.
            for (int i = 0; i < 2; ++i) session->persistence->accessGranted();
            settle(*session);
            lines = session->messages();
            EXPECT_EQ(countStarting(lines, "RESTORE: 4 restored, 0 kept for later, 0 dropped"), 1u);
            EXPECT_EQ(countStarting(lines, "RESTORE: "), 6u);
            EXPECT_EQ(countStarting(lines, "LAUNCH OPEN WINDOW: "), 4u);
            EXPECT_EQ(session->snapshot.slots.at(session->rig.left).size(), 3u);
            EXPECT_EQ(session->snapshot.slots.at(session->rig.right).size(), 1u);
            EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{layout.left, {layout.right}}));
        }
    }
}

TEST_F(RegistrationPersistenceTest, ABurstOfSnapshotsIsSavedOnceASecondAfterTheLast) {
    auto session = launch();
    const std::uint32_t window = openWindow({0, 0, 500, 400});
    desktop.activate(window);
    session->rig.onWorker([&] {
        session->rig.manager->registrar().registerFocusedWindow(editorPID, "Editor", session->rig.left,
                                                                session->rig.frames);
    });
    // The registration's own snapshot asked for a save too; ten more come half a second apart.
    for (int i = 0; i < 10; ++i) {
        settle(*session);
        EXPECT_TRUE(savedNumbers().empty()) << "saved before the burst ended, at snapshot " << i;
        session->persistence->scheduleSave();
        advance(*session, 0.5);
    }
    advance(*session, 0.4);
    EXPECT_TRUE(savedNumbers().empty()) << "saved before a second had passed";
    advance(*session, 0.1);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{window}}));
}

// An application that turns a registered window into another kind of window (a start centre
// into a document) changes nothing the slot engine shows: the change itself brings the save.
TEST_F(RegistrationPersistenceTest, ARegisteredWindowWhoseClassChangesIsSavedASecondLater) {
    auto session = launch();
    const std::uint32_t window =
        desktop.addWindow(editorPID, {.title = "Start", .windowClass = "office-start", .frame = {0, 0, 500, 400}});
    registerInto(*session, window, session->rig.left);
    advance(*session, 1);
    const auto savedClass = [this]() -> std::optional<std::string> {
        const std::optional<SavedRegistrations> document = saved();
        if (!document || document->slots.size() != 1 || document->slots[0].windows.size() != 1) return std::nullopt;
        return document->slots[0].windows[0].windowClass;
    };
    ASSERT_EQ(savedClass(), "office-start");

    desktop.setWindowClass(window, "office-writer");
    settle(*session);
    advance(*session, 0.9);
    EXPECT_EQ(savedClass(), "office-start") << "saved before a second had passed";
    advance(*session, 0.1);
    EXPECT_EQ(savedClass(), "office-writer");
}

TEST_F(RegistrationPersistenceTest, APowerOffPausesSavingForFiveMinutesAndSavesAfterwards) {
    auto session = launch();
    const std::uint32_t first = openWindow({0, 0, 500, 400});
    registerInto(*session, first, session->rig.left);
    advance(*session, 1);
    ASSERT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{first}}));

    bool done = false;
    session->persistence->powerOffRequested([&done] { done = true; });
    settle(*session);
    EXPECT_TRUE(done) << "the shutdown was held back for good";

    // Windows closing at the shutdown do not reach the saved data, nor does a clock stepping
    // back an hour end the pause early or late.
    desktop.virtualClock().setWall(desktop.virtualClock().secondsSince1970() - 3600);
    const std::uint32_t second = openWindow({40, 0, 500, 400});
    registerInto(*session, second, session->rig.left);
    desktop.close(first);
    session->rig.onWorker([&] { session->rig.manager->liveness().prune("test"); });
    advance(*session, 5);  // the closing is noticed; the saves it asks for are skipped
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{first}}));
    advance(*session, 294.5);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{first}}));
    advance(*session, 1);  // 300.5 s: the pause is over, but nothing asked for a save since
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{first}}));
    advance(*session, 0.5);  // 301 s: the window closed meanwhile is kept for two minutes
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{first, second}}));
    advance(*session, 121);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{second}}));
    EXPECT_EQ(countStarting(session->messages(), "REGISTRATIONS: power off requested — saving paused for 300s"), 1u);
}

// No panel or dock is needed for a desktop: once its last window closes, the window list is
// empty, not unavailable.
TEST_F(RegistrationPersistenceTest, OnADesktopWithoutWindowsSavingGoesOn) {
    auto session = launch();
    const std::uint32_t closed = openWindow({0, 0, 500, 400});
    registerInto(*session, closed, session->rig.left);
    advance(*session, 1);
    ASSERT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{closed}}));

    desktop.close(closed);
    settle(*session);
    advance(*session, 1);
    EXPECT_EQ(countStarting(session->messages(), "PRUNE Left: window gone — Editor — "), 1u);
    ASSERT_TRUE(saved());
    ASSERT_EQ(saved()->slots.size(), 1u);
    EXPECT_TRUE(saved()->slots[0].windows.at(0).goneAt) << "the closing was not saved";

    const std::uint32_t next = openWindow({40, 0, 500, 400});
    registerInto(*session, next, session->rig.left);
    advance(*session, 1);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{closed, next}}));
    advance(*session, 121);  // the closed one is no longer kept
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{next}}));
    EXPECT_EQ(countStarting(session->messages(), "SAVE: window list unavailable"), 0u);
}

TEST_F(RegistrationPersistenceTest, ALaunchOnADesktopWithoutWindowsOffersTheClosedOnes) {
    const std::uint32_t window = registeredInARunOfItsOwn();
    desktop.close(window);

    auto second = launch();
    const std::vector<std::string> lines = second->messages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE: 0 restored, 0 kept for later, 1 dropped"), lines.end());
    EXPECT_EQ(countStarting(lines, "RESTORE: window list unavailable"), 0u);
    const std::optional<std::string> text = defaults().getString("restoreCandidates");
    ASSERT_TRUE(text);
    const std::optional<RestoreCandidates> candidates = decodeRestoreCandidates(*text);
    ASSERT_TRUE(candidates);
    EXPECT_EQ(candidates->count(), 1u);
}

// The defaults keep a value whose write failed for the rest of the run, so comparing with
// them cannot tell whether the document still has to be written. Writes fail while a folder
// takes the defaults file's place; once it is gone the document is written at the next try,
// the next save or the end, whichever comes first.
TEST_F(RegistrationPersistenceTest, ADocumentWhoseWriteFailedIsWrittenByItselfAtTheNextSaveOrAtTheEnd) {
    const std::filesystem::path file = folder / "defaults.json";
    // The saved window numbers in the file itself, over all slots.
    const auto storedNumbers = [&file] {
        std::vector<std::uint32_t> numbers;
        const nlohmann::json stored = nlohmann::json::parse(std::ifstream(file), nullptr, false);
        if (!stored.is_object() || !stored.contains("registrations") || !stored["registrations"].is_string())
            return numbers;
        const std::optional<SavedRegistrations> document =
            decodeSavedRegistrations(stored["registrations"].get<std::string>());
        for (const SavedSlot& slot : document.value_or(SavedRegistrations{}).slots)
            for (const SavedWindow& window : slot.windows) numbers.push_back(window.windowID);
        return numbers;
    };
    enum class Written { byItself, atTheNextSave, atTheEnd };
    for (const Written written : {Written::byItself, Written::atTheNextSave, Written::atTheEnd}) {
        SCOPED_TRACE(static_cast<int>(written));
        auto session = launch();
        const std::uint32_t first = openWindow({0, 0, 500, 400});
        registerInto(*session, first, session->rig.left);
        advance(*session, 1);
        ASSERT_EQ(storedNumbers(), std::vector<std::uint32_t>{first});

        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
        const std::uint32_t second = openWindow({40, 0, 500, 400});
        registerInto(*session, second, session->rig.left);
        advance(*session, 1);
        session->persistence->scheduleSave();  // fails again, without a second line
        advance(*session, 1);
        // Tried again by itself meanwhile, and failed again without a line.
        advance(*session, RegistrationPersistence::writeRetrySeconds);
        std::filesystem::remove(file);

        const std::filesystem::path logFile = session->logFile;
        if (written == Written::atTheEnd) {
            session.reset();
        } else if (written == Written::atTheNextSave) {
            session->persistence->scheduleSave();  // nothing changed since the failed write
            advance(*session, 1);
        } else {
            advance(*session, RegistrationPersistence::writeRetrySeconds);
        }
        EXPECT_EQ(storedNumbers(), (std::vector<std::uint32_t>{first, second}));
        const std::vector<std::string> lines = session ? session->messages() : messagesInFile(logFile);
        EXPECT_EQ(
            countStarting(lines, "SAVE: registrations could not be written — tried again every 5s until it works"), 1u);
        EXPECT_EQ(countStarting(lines, "SAVE: registrations written again"), 1u);
        session.reset();
        desktop.close(first);
        desktop.close(second);
    }
}

// A hand-edited file whose saved registrations are no longer a text: set aside as any
// unreadable document is, and not lost to the first save.
TEST_F(RegistrationPersistenceTest, SavedRegistrationsThatAreNotATextAreSetAside) {
    const nlohmann::json edited = {{"version", 1}, {"slots", nlohmann::json::array()}};
    defaults({{"registrations", edited}});
    auto session = launch();
    EXPECT_EQ(countStarting(session->messages(),
                            "RESTORE: saved registrations unreadable — kept as "
                            "registrations.unreadable, starting empty"),
              1u);
    const std::uint32_t window = openWindow({0, 0, 500, 400});
    registerInto(*session, window, session->rig.left);
    advance(*session, 1);

    const nlohmann::json stored = nlohmann::json::parse(std::ifstream(folder / "defaults.json"));
    EXPECT_EQ(stored.value("registrations.unreadable", nlohmann::json()), edited);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{window}}));
}

// A window kept for later (saved as identified by exclusion) that closes while its program runs
// is a restore candidate at once, without waiting for another save.
TEST_F(RegistrationPersistenceTest, AWindowKeptForLaterThatClosesIsOfferedAtOnce) {
    const std::uint32_t window = registeredInARunOfItsOwn();
    SavedRegistrations document = saved().value();
    document.slots.at(0).windows.at(0).identifiedBy = "exclusion";
    defaults().setString("registrations", encodeSavedRegistrations(document).value());
    auto second = launch();
    const std::vector<std::string> lines = second->messages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE: slot 1 [1] pid=100 CG#" + std::to_string(window) +
                                           " kept for later — identified by exclusion — not restored automatically"),
              lines.end());
    ASSERT_FALSE(defaults().contains("restoreCandidates"));

    desktop.close(window);
    settle(*second);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{}));
    const std::optional<std::string> text = defaults().getString("restoreCandidates");
    const std::optional<RestoreCandidates> candidates = text ? decodeRestoreCandidates(*text) : std::nullopt;
    ASSERT_TRUE(candidates) << "not offered when it closed";
    EXPECT_EQ(candidates->count(), 1u);
}

// The launch keeps a window whose process runs but is not listed as an application (none of
// its windows are then): the saved data keeps it until the process ends, and then it is a
// restore candidate, once.
TEST_F(RegistrationPersistenceTest, AWindowKeptForItsUnlistedProcessIsSavedUntilTheProcessEnds) {
    const std::uint32_t window = registeredInARunOfItsOwn();
    // Signal 0 still reaches the process, which shows no application and no window.
    desktop.setSignalZeroResult(editorPID, EPERM);
    desktop.exitProcess(editorPID);

    auto second = launch();
    const std::vector<std::string> lines = second->messages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE: slot 1 [1] pid=100 CG#" + std::to_string(window) +
                                           " kept for later — process exists but AppKit does not list it"),
              lines.end());
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{window}})) << "the first save dropped it";
    second->persistence->scheduleSave();
    advance(*second, 1);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{window}}));
    EXPECT_FALSE(defaults().contains("restoreCandidates"));

    desktop.setSignalZeroResult(editorPID, std::nullopt);  // the process ends
    second->persistence->scheduleSave();
    advance(*second, 1);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{}));
    const auto candidates = [this] {
        const std::optional<std::string> text = defaults().getString("restoreCandidates");
        return text ? decodeRestoreCandidates(*text) : std::nullopt;
    };
    ASSERT_TRUE(candidates());
    EXPECT_EQ(candidates()->count(), 1u);
    EXPECT_EQ(countStarting(second->messages(), "RESTORE CANDIDATES: 1 kept for 「前回の登録を復元…」"), 1u);

    second.reset();
    launch();
    ASSERT_TRUE(candidates());
    EXPECT_EQ(candidates()->count(), 1u);
}

TEST_F(RegistrationPersistenceTest, AfterARebootEverySavedWindowBecomesARestoreCandidate) {
    {
        auto first = launch();
        registerFour(*first);
    }
    // Every application started again: new processes, new windows at the same places.
    desktop.exitProcess(editorPID);
    ASSERT_TRUE(
        desktop.addProcess({.pid = 200, .startTime = 1'700'100'000.0, .name = "Editor", .bundleIdentifier = editor}));
    for (const Rect& frame : {Rect{0, 30, 500, 400}, Rect{900, 100, 400, 300}}) openWindow(frame, 200);

    auto second = launch();
    const std::vector<std::string> lines = second->messages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE: 0 restored, 0 kept for later, 4 dropped"), lines.end());
    EXPECT_TRUE(second->snapshot.slots.empty() ||
                std::ranges::all_of(second->snapshot.slots, [](const auto& slot) { return slot.second.empty(); }));
    const std::optional<std::string> text = defaults().getString("restoreCandidates");
    ASSERT_TRUE(text);
    const std::optional<RestoreCandidates> candidates = decodeRestoreCandidates(*text);
    ASSERT_TRUE(candidates);
    EXPECT_EQ(candidates->count(), 4u);
    EXPECT_EQ(candidates->slots.size(), 2u);
}

TEST_F(RegistrationPersistenceTest, AWindowNumberNowOwnedByAnotherProcessIsNeverRestored) {
    // The saved window's number reappears under another process, or under its own pid taken
    // again by a new process.
    for (const std::int32_t owner : {300, editorPID}) {
        SCOPED_TRACE(owner);
        std::uint32_t number = 0;
        {
            auto first = launch();
            number = openWindow({0, 0, 500, 400});
            registerInto(*first, number, first->rig.left);
            advance(*first, 1);
        }
        desktop.exitProcess(editorPID);
        ASSERT_TRUE(desktop.addProcess(
            {.pid = owner, .startTime = 1'700'200'000.0, .name = "Other", .bundleIdentifier = "org.example.Other"}));
        desktop.addWindow(owner, {.number = number, .title = "Other", .frame = {0, 0, 500, 400}});

        auto next = launch();
        const std::vector<std::string> lines = next->messages();
        EXPECT_NE(std::ranges::find(lines, "RESTORE: 0 restored, 0 kept for later, 1 dropped"), lines.end());
        desktop.exitProcess(owner);
        ASSERT_TRUE(desktop.addProcess(
            {.pid = editorPID, .startTime = 1'700'300'000.0, .name = "Editor", .bundleIdentifier = editor}));
    }
}

// Minimised while the program was stopped, the window is back in its slot at once.
TEST_F(RegistrationPersistenceTest, AWindowMinimisedAtLaunchIsRestoredIntoItsSlotAndStaysSaved) {
    const std::uint32_t window = registeredInARunOfItsOwn();
    desktop.setMinimized(window, true);
    {
        auto second = launch();
        const std::vector<std::string> lines = second->messages();
        EXPECT_NE(std::ranges::find(lines, "RESTORE: 1 restored, 0 kept for later, 0 dropped"), lines.end());
        EXPECT_EQ(second->snapshot.slots.at(second->rig.left).size(), 1u);
        EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{window}})) << "the window was lost";
    }
    desktop.setMinimized(window, false);
    auto third = launch();
    const std::vector<std::string> lines = third->messages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE: 1 restored, 0 kept for later, 0 dropped"), lines.end());
}

// A window its application hid while the program was stopped keeps its number and is in no
// window list: it comes back into its slot, skipped while hidden, reachable once shown.
TEST_F(RegistrationPersistenceTest, AWindowHiddenByItsApplicationAtLaunchIsRestoredIntoItsSlot) {
    std::uint32_t hidden = 0;
    std::uint32_t shown = 0;
    {
        auto first = launch();
        hidden = openWindow({0, 0, 500, 400});
        shown = openWindow({40, 0, 500, 400});
        registerInto(*first, hidden, first->rig.left);
        registerInto(*first, shown, first->rig.left);
        advance(*first, 1);
    }
    desktop.setWithdrawn(hidden, true);

    auto second = launch();
    const std::vector<std::string> lines = second->messages();
    EXPECT_NE(std::ranges::find(lines, "RESTORE: 2 restored, 0 kept for later, 0 dropped"), lines.end())
        << testing::PrintToString(lines);
    ASSERT_EQ(second->snapshot.slots.at(second->rig.left).size(), 2u);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{hidden, shown}}));
    EXPECT_FALSE(defaults().contains("restoreCandidates"));

    const auto cycle = [&] {
        second->rig.onWorker(
            [&] { second->rig.manager->switcher().cycle(second->rig.left, second->rig.frames, editorPID, true); });
        advance(*second, 7);
    };
    cycle();
    EXPECT_EQ(countStarting(second->messages(), "CYCLE Left: skip unavailable [1] "), 1u);
    EXPECT_EQ(desktop.activeWindow(), shown);
    desktop.setWithdrawn(hidden, false);
    cycle();
    EXPECT_EQ(desktop.activeWindow(), hidden);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{hidden, shown}}));
}

// Only the saved process's own hidden window is the saved one; a destroyed one is gone.
struct HiddenAtLaunchCase {
    const char* name;
    std::function<void(SimDesktop&, std::uint32_t window)> meanwhile;
    std::string summary;
    bool offered;  // the window became a restore candidate
    friend void PrintTo(const HiddenAtLaunchCase& c, std::ostream* out) { *out << c.name; }
};

class HiddenAtLaunchTest : public RegistrationPersistenceTest,
                           public ::testing::WithParamInterface<HiddenAtLaunchCase> {};

TEST_P(HiddenAtLaunchTest, IsRestoredOnlyWhileItsProcessStillOwnsIt) {
    const HiddenAtLaunchCase& c = GetParam();
    const std::uint32_t window = registeredInARunOfItsOwn();
    c.meanwhile(desktop, window);

    auto second = launch();
    const std::vector<std::string> lines = second->messages();
    EXPECT_NE(std::ranges::find(lines, c.summary), lines.end()) << testing::PrintToString(lines);
    EXPECT_EQ(savedNumbers().empty(), c.offered);
    EXPECT_EQ(defaults().contains("restoreCandidates"), c.offered);
}

const HiddenAtLaunchCase hiddenAtLaunchCases[] = {
    {"Hidden", [](SimDesktop& desktop, std::uint32_t window) { desktop.setWithdrawn(window, true); },
     "RESTORE: 1 restored, 0 kept for later, 0 dropped", false},
    {"Destroyed", [](SimDesktop& desktop, std::uint32_t window) { desktop.close(window); },
     "RESTORE: 0 restored, 0 kept for later, 1 dropped", true},
    // The pid and the number come back under a new process, which hides its window.
    {"HiddenByANewProcess",
     [](SimDesktop& desktop, std::uint32_t window) {
         desktop.exitProcess(editorPID);
         desktop.addProcess(
             {.pid = editorPID, .startTime = 1'700'300'000.0, .name = "Editor", .bundleIdentifier = editor});
         desktop.addWindow(editorPID, {.number = window, .title = "Notes", .frame = {0, 0, 500, 400}});
         desktop.setWithdrawn(window, true);
     },
     "RESTORE: 0 restored, 0 kept for later, 1 dropped", true},
};
INSTANTIATE_TEST_SUITE_P(Cases, HiddenAtLaunchTest, ::testing::ValuesIn(hiddenAtLaunchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window kept for a process that shows no window waits for that very process: the saved
// one keeps it until it ends, and its end alone, no other change, makes it a candidate; a pid
// that names another process now makes it one at once.
struct KeptForItsProcessCase {
    const char* name;
    double start;  // of the process without windows that has the saved pid at the launch
    bool kept;
    friend void PrintTo(const KeptForItsProcessCase& c, std::ostream* out) { *out << c.name; }
};

class KeptForItsProcessTest : public RegistrationPersistenceTest,
                              public ::testing::WithParamInterface<KeptForItsProcessCase> {};

TEST_P(KeptForItsProcessTest, AKeptWindowWaitsOnlyForItsOwnProcess) {
    const KeptForItsProcessCase& c = GetParam();
    const std::uint32_t window = registeredInARunOfItsOwn();
    desktop.exitProcess(editorPID);
    ASSERT_TRUE(desktop.addProcess(
        {.pid = editorPID, .startTime = c.start, .name = "Editor", .bundleIdentifier = editor, .application = false}));

    auto second = launch();
    const std::string decided = "RESTORE: slot 1 [1] pid=100 CG#" + std::to_string(window) +
                                (c.kept ? " kept for later — process exists but AppKit does not list it"
                                        : " dropped — pid reused (launch time differs)");
    EXPECT_EQ(countStarting(second->messages(), decided), 1u) << testing::PrintToString(second->messages());
    if (c.kept) {
        EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{window}}));
        EXPECT_FALSE(defaults().contains("restoreCandidates"));
        desktop.exitProcess(editorPID);
        settle(*second);
    }
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{}));
    EXPECT_EQ(countStarting(second->messages(), "RESTORE CANDIDATES: 1 kept for 「前回の登録を復元…」"), 1u);
}

const KeptForItsProcessCase keptForItsProcessCases[] = {
    {"TheSavedProcess", 1'700'000'000.0, true},
    {"AnotherProcessUnderThePid", 1'700'300'000.0, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, KeptForItsProcessTest, ::testing::ValuesIn(keptForItsProcessCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationPersistenceTest, AWindowTheUserUnregistersLeavesTheSavedData) {
    auto session = launch();
    const std::uint32_t kept = openWindow({0, 0, 500, 400});
    const std::uint32_t removed = openWindow({40, 0, 500, 400});
    registerInto(*session, kept, session->rig.left);
    registerInto(*session, removed, session->rig.left);
    advance(*session, 1);
    ASSERT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{kept, removed}}));

    session->persistence->unregisterByUser(
        [](const std::vector<LiveSlot>& live) { return std::vector<Uuid>{live.at(0).items.at(1).id}; },
        [](SlotManager& manager) {
            const std::vector<LiveSlot> live = manager.restoreBridge().liveSlots();
            manager.model().remove(live.at(0).items.at(1).id);
        });
    settle(*session);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{{kept}}));
    EXPECT_EQ(countStarting(session->messages(), "REGISTRATIONS: 1 unregistered by the user"), 1u);
}

// Windows saved on a second display that is gone at the next launch are kept for it; when it
// comes back in that run they return into its slot in their saved order, nothing moved.
class DisplayComingBackTest : public RegistrationPersistenceTest {
protected:
    DisplayComingBackTest() { connect(true); }

    void connect(bool second) {
        std::vector<DisplayFacts> displays{display("Alpha", 1, 0, 1920, 1080, true)};
        if (second) displays.push_back(display("Beta", 2, 1920, 1920, 1080, false));
        desktop.setDisplays(std::move(displays));
    }

    // The display change as the program takes it: the registry, the engine, then the road.
    void reconnect(Session& session, bool second) {
        connect(second);
        DisplayWarnings warnings(*session.rig.log);
        const std::vector<MonitorInfo> monitors = MonitorInfo::connected(desktop.displays(), warnings);
        DisplayRegistry::Choices choices;
        for (const MonitorInfo& monitor : monitors) choices.enabled.insert(monitor.id);
        choices.layoutFor = [](const std::string&) { return LayoutPreset::leftRight; };
        session.rig.registry.configure(monitors, choices);
        session.rig.frames = session.rig.registry.slotFrameMap();
        session.rig.onWorker([&] { session.rig.manager->registrar().layoutChanged(session.rig.frames); });
        session.persistence->displaysChanged();
        settle(session);
    }

    // The left slot of the second display, as the first run's registry names it.
    SlotKey betaLeft(const Session& session) {
        if (beta_.empty())
            for (const SlotFrames::Item& item : session.rig.frames.items)
                if (item.key.display != session.rig.left.display) beta_ = item.key.display;
        EXPECT_FALSE(beta_.empty()) << "no second display";
        return {beta_, SlotID{0}};
    }

    static std::vector<std::string> labels(const Session& session, const SlotKey& key) {
        std::vector<std::string> texts;
        if (const auto slot = session.snapshot.slots.find(key); slot != session.snapshot.slots.end())
            for (const SlotSnapshot::Item& item : slot->second) texts.push_back(item.label);
        return texts;
    }

    // Three windows saved into the second display's left slot, the second one shown.
    std::vector<std::uint32_t> savedOnBeta() {
        auto first = launch();
        std::vector<std::uint32_t> windows;
        for (int i = 0; i < 3; ++i) {
            windows.push_back(openWindow({1960.0 + 40 * i, 30, 500, 400}));
            registerInto(*first, windows.back(), betaLeft(*first));
        }
        first->rig.onWorker(
            [&] { first->rig.manager->switcher().cycle(betaLeft(*first), first->rig.frames, editorPID, false); });
        settle(*first);
        advance(*first, 7);  // the switch verifies itself, then the save
        EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{windows}))
            << testing::PrintToString(first->messages());
        return windows;
    }

private:
    std::string beta_;
};

TEST_F(DisplayComingBackTest, ItsSavedWindowsReturnIntoTheirSlotInTheSameRun) {
    const std::vector<std::uint32_t> windows = savedOnBeta();
    const int shown = saved()->slots.at(0).current;
    connect(false);
    auto session = launch();
    const SlotKey slot = betaLeft(*session);
    ASSERT_TRUE(labels(*session, slot).empty());
    desktop.clearRequests();

    reconnect(*session, true);
    EXPECT_EQ(labels(*session, slot),
              (std::vector<std::string>{"Editor — Notes 1", "Editor — Notes 2", "Editor — Notes 3"}));
    EXPECT_TRUE(session->snapshot.slots.at(slot).at(static_cast<std::size_t>(shown)).isCurrent);
    EXPECT_TRUE(desktop.requests().empty()) << "the return moved or raised a window";
    const std::vector<std::string> lines = session->messages();
    const std::string back = "RESTORE: display " + slot.display + " connected/on again";
    EXPECT_EQ(countStarting(lines, back), 1u) << testing::PrintToString(lines);
    EXPECT_NE(std::ranges::find(lines, "RESTORE: 3 restored, 0 kept for later, 0 dropped"), lines.end());
    advance(*session, 1);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{windows}));
    EXPECT_TRUE(session->snapshot.unrestored.empty());

    // Gone and back once more: the registrations stayed in the slot all along.
    reconnect(*session, false);
    reconnect(*session, true);
    EXPECT_EQ(labels(*session, slot).size(), 3u);
    EXPECT_EQ(countStarting(session->messages(), back), 1u);
}

// The display came back while no window could be proven, and the user filled its slot meanwhile:
// at the next change the saved windows go around that one as they were saved.
TEST_F(DisplayComingBackTest, ReturningWindowsGoAroundOneTheUserRegisteredMeanwhile) {
    const std::vector<std::uint32_t> windows = savedOnBeta();
    connect(false);
    auto session = launch();
    const SlotKey slot = betaLeft(*session);

    desktop.setWindowListAvailable(false);
    reconnect(*session, true);
    EXPECT_TRUE(labels(*session, slot).empty());
    desktop.setWindowListAvailable(true);
    registerInto(*session, windows[2], slot);
    ASSERT_EQ(labels(*session, slot), (std::vector<std::string>{"Editor — Notes 3"}));

    reconnect(*session, true);
    EXPECT_EQ(labels(*session, slot),
              (std::vector<std::string>{"Editor — Notes 1", "Editor — Notes 2", "Editor — Notes 3"}));
    EXPECT_TRUE(session->snapshot.slots.at(slot).at(2).isCurrent) << "the shown window changed";
    advance(*session, 1);
    EXPECT_EQ(savedNumbers(), (std::vector<std::vector<std::uint32_t>>{windows}));
}

// A registration whose element went stale is asked about again: the same window under a new
// element is kept, a process that still exists without its windows listed is held, a
// process that is gone is dropped.
TEST_F(RegistrationPersistenceTest, AStaleRegistrationIsRenewedHeldOrDroppedByItsSavedIdentity) {
    auto session = launch();
    const std::uint32_t window = openWindow({0, 0, 500, 400});
    registerInto(*session, window, session->rig.left);
    advance(*session, 1);

    desktop.renewElement(window);
    session->rig.onWorker([&] { session->rig.manager->liveness().prune("test"); });
    EXPECT_EQ(countStarting(session->messages(), "REVALIDATE Left: AX reference renewed — Editor — "), 1u);

    // The application no longer answers for its windows, but signal 0 still reaches it.
    // Set first: the exit's own notification starts a pass on the worker at once.
    desktop.setSignalZeroResult(editorPID, EPERM);
    desktop.exitProcess(editorPID);
    session->rig.onWorker([&] { session->rig.manager->liveness().prune("test"); });
    const std::vector<std::string> held = session->messages();
    EXPECT_EQ(countStarting(held, "HOLD Left: Editor — "), 1u);
    EXPECT_NE(std::ranges::find_if(held,
                                   [](const std::string& line) {
                                       return line.find("process exists but AppKit does not list it") !=
                                              std::string::npos;
                                   }),
              held.end());

    desktop.setSignalZeroResult(editorPID, ESRCH);
    session->rig.onWorker([&] { session->rig.manager->liveness().prune("test"); });
    EXPECT_EQ(countStarting(session->messages(), "PRUNE Left: window gone — Editor — "), 1u);
}

// Whatever the facts cannot decide holds a stale registration; a saved process id that
// names no single process drops it, whatever signal 0 answers for it.
struct StaleCase {
    const char* name;
    std::int32_t pid;
    bool saved;  // its identity was captured before the element went stale
    std::function<void(SimDesktop&, const Element& renewed)> then;
    std::string line;  // the start of the liveness pass's line, and its reason
    std::string reason;
    friend void PrintTo(const StaleCase& stale, std::ostream* out) { *out << stale.name; }
};

class StaleRegistrationTest : public RegistrationPersistenceTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleRegistrationTest, IsHeldUnlessItsSavedIdentityIsSurelyGone) {
    const StaleCase& stale = GetParam();
    // Another application's window keeps the window list readable once the editor's are gone.
    ASSERT_TRUE(desktop.addProcess({.pid = 900, .name = "Terminal", .bundleIdentifier = "org.example.Terminal"}));
    openWindow({900, 0, 500, 400}, 900);
    if (stale.pid != editorPID) {
        ASSERT_TRUE(desktop.addProcess(
            {.pid = stale.pid, .startTime = 1'700'000'000.0, .name = "Editor", .bundleIdentifier = editor}));
    }
    auto session = launch();
    const std::uint32_t window = openWindow({0, 0, 500, 400}, stale.pid);
    desktop.activate(window);
    session->rig.onWorker([&] {
        session->rig.manager->registrar().registerFocusedWindow(stale.pid, "Editor", session->rig.left,
                                                                session->rig.frames);
    });
    // The snapshot's capture of its identity runs once the main queue does.
    if (stale.saved) settle(*session);

    const Element renewed = desktop.renewElement(window);
    if (stale.then) stale.then(desktop, renewed);
    session->rig.onWorker([&] { session->rig.manager->liveness().prune("test"); });
    const std::vector<std::string> lines = session->messages();
    EXPECT_NE(std::ranges::find_if(lines,
                                   [&](const std::string& line) {
                                       return line.starts_with(stale.line) &&
                                              line.find(stale.reason) != std::string::npos;
                                   }),
              lines.end())
        << testing::PrintToString(lines);
}

const std::string heldLine = "HOLD Left: Editor — ";
const StaleCase staleCases[] = {
    {"IdentityNotKnown", editorPID, false, nullptr, heldLine, "unavailable — identity not known ("},
    {"WindowListUnavailable", editorPID, true,
     [](SimDesktop& desktop, const Element&) { desktop.setWindowListAvailable(false); }, heldLine,
     "unavailable — window list unavailable ("},
    {"NotAStandardWindow", editorPID, true,
     [](SimDesktop& desktop, const Element& renewed) {
         desktop.overrideRead(renewed, Attribute::subrole, std::string("AXDialog"));
     },
     heldLine, "unavailable — not a standard window ("},
    {"ProcessIDBelowOne", 0, true,
     [](SimDesktop& desktop, const Element&) {
         desktop.setSignalZeroResult(0, EPERM);
         desktop.exitProcess(0);
     },
     "PRUNE Left: window gone — Editor — ", "(app not running; "},
};
INSTANTIATE_TEST_SUITE_P(Verdicts, StaleRegistrationTest, ::testing::ValuesIn(staleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pivora
