// Global shortcuts on the virtual desktop: shortcuts loaded from a defaults file, pressed with
// XTEST, arrive as their actions, whatever the lock keys; grabs of other
// clients, changed shortcuts, auto-repeat and keyboard mapping changes.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "desktop/linux/json_file_defaults.h"
#include "desktop/x11/input/key_table.h"
#include "desktop/x11/x11_desktop.h"
#include "display/display_registry.h"
#include "input/hot_key_center.h"
#include "keyboard_driver.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "round_trip_counter.h"
#include "settings/settings_store.h"
#include "support/eventually.h"
#include "support/log_lines.h"
#include "support/manual_main_queue.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

using A = HotKeyAction;
using K = KeyboardDriver;
using Clock = std::chrono::steady_clock;

constexpr xcb_keycode_t xKey(int evdevCode) { return xcb_keycode_t(evdevCode + 8); }

constexpr std::uint16_t controlSuper = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4;

Clock::time_point deadline() { return Clock::now() + std::chrono::seconds(10); }

// Set by every post to the main queue, so that next() waits for a block and for the
// witness's key presses in one poll.
class PostSignal {
public:
    PostSignal() : descriptor_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~PostSignal() { ::close(descriptor_); }
    PostSignal(const PostSignal&) = delete;
    PostSignal& operator=(const PostSignal&) = delete;

    int fileDescriptor() const { return descriptor_; }

    void raise() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(descriptor_, &one, sizeof one);
    }
    // Taken before the queue is drained, so that a block posted meanwhile leaves it set.
    void clear() {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(descriptor_, &count, sizeof count);
    }

private:
    const int descriptor_;
};

class HotKeysTest : public ::testing::Test {
protected:
    HotKeysTest() : log_({}, Log::defaultMaxFileBytes, 0, redactor_, false) {}

    void SetUp() override {
        ASSERT_TRUE(keyboard_.connected());
        ASSERT_TRUE(keyboard_.openWitness(deadline())) << "the witness window got no focus";
        std::string error;
        desktop_ = connectX11Desktop({}, error);
        ASSERT_NE(desktop_, nullptr) << error;
        center_.emplace(desktop_->hotKeys(), log_, [this](std::function<void()> block) {
            mainQueue_.post(std::move(block));
            posted_.raise();
        });
    }

    void TearDown() override {
        EXPECT_TRUE(keyboard_.setLocks(false, false, numLockMask_, deadline()));
        // The server's defaults.
        if (fastRepeat_) {
            EXPECT_EQ(std::system("xset r rate 660 25"), 0);
        }
        if (otherLayout_) {
            EXPECT_EQ(std::system("setxkbmap us"), 0);
        }
        center_.reset();
    }

    // Writes a defaults file whose "hotkeys" document is `hotkeys`, loads it through the
    // settings store and registers its shortcuts as the application shell does, again
    // whenever they change.
    void loadShortcuts(const std::string& hotkeys) {
        nlohmann::json document;
        document["hotkeys"] = hotkeys;
        std::ofstream(folder_.path() / "defaults.json") << document.dump();
        defaults_.emplace(folder_.path() / "defaults.json", log_);
        store_.emplace(*defaults_, log_, registry_);
        store_->onHotkeysChanged = [this] { registerShortcuts(); };
        registerShortcuts();
    }

    void registerShortcuts() {
        // Called on the desktop's thread; handed to the test's thread as the shell hands it on.
        attempts_ = center_->registerAll(
            store_->hotkeys(), [](SlotID) { return true; },
            [this](HotKeyAction action) {
                mainQueue_.post([this, action] { performed_.push_back(action); });
                posted_.raise();
            });
    }

    static std::vector<HotKeyResult> resultsOf(const std::vector<HotKeyCenter::Attempt>& attempts) {
        std::vector<HotKeyResult> found;
        for (const auto& attempt : attempts) found.push_back(attempt.result);
        return found;
    }
    std::vector<HotKeyResult> results() const { return resultsOf(attempts_); }

    // What the last key press came to: the log name of the action that reached the test's
    // thread, "witness" when no grab took it and the focused window got it, or "nothing"
    // when neither happened in time.
    std::string next() {
        const auto end = deadline();
        while (true) {
            posted_.clear();
            mainQueue_.drain();
            if (!performed_.empty()) {
                const HotKeyAction action = performed_.front();
                performed_.pop_front();
                return std::string(action.logName());
            }
            if (keyboard_.witnessPress()) return "witness";
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) return "nothing";
            pollfd descriptors[] = {{keyboard_.fileDescriptor(), POLLIN, 0}, {posted_.fileDescriptor(), POLLIN, 0}};
            ::poll(descriptors, 2, int(left.count()));
        }
    }

    bool logged(const std::string& message) { return std::ranges::count(messagesOf(log_.recent()), message) > 0; }

    LogRedactor redactor_;
    Log log_;
    KeyboardDriver keyboard_;
    ManualMainQueue mainQueue_;
    PostSignal posted_;
    std::unique_ptr<X11Desktop> desktop_;
    std::optional<HotKeyCenter> center_;
    const TempFolder folder_;
    DisplayRegistry registry_;
    std::optional<JsonFileDefaults> defaults_;
    std::optional<SettingsStore> store_;
    std::vector<HotKeyCenter::Attempt> attempts_;
    std::deque<HotKeyAction> performed_;
    std::uint16_t numLockMask_ = XCB_MOD_MASK_2;  // where the default keymap has Num Lock
    bool fastRepeat_ = false;
    bool otherLayout_ = false;  // the server's US layout comes back at the end
};

// ⌃⌘1 for the left slot's next window, ⌥F5 for the right slot's.
const std::string twoShortcuts = R"({"3":{"keyCode":18,"modifiers":4352,"display":"⌃⌘1"},
                                     "4":{"keyCode":96,"modifiers":2048,"display":"⌥F5"}})";

TEST_F(HotKeysTest, ShortcutsFromTheDefaultsFileArriveAsTheirActionsWhateverTheLockKeys) {
    loadShortcuts(R"({"1":{"keyCode":49,"modifiers":6912,"display":"⌃⌥⇧⌘Space"},
                      "3":{"keyCode":18,"modifiers":4352,"display":"⌃⌘1"},
                      "4":{"keyCode":96,"modifiers":2048,"display":"⌥F5"},
                      "5":{"keyCode":123,"modifiers":768,"display":"⇧⌘←"},
                      "11":{"keyCode":87,"modifiers":256,"display":"⌘5"},
                      "12":{"keyCode":111,"modifiers":0,"display":"F12"}})");
    ASSERT_EQ(results(), std::vector<HotKeyResult>(6, HotKeyResult::registered));
    EXPECT_TRUE(logged("HOTKEY REGISTRATION: SWITCH_LEFT REGISTERED keyCode=18 (0x12) modifiers=4352 (0x1100) | ⌃⌘1"));

    struct Press {
        HotKeyAction action;
        xcb_keycode_t key;
        std::vector<xcb_keycode_t> modifiers;
    };
    const std::vector<Press> presses{
        {A::registerLeft, xKey(KEY_SPACE), {K::controlKey, K::altKey, K::shiftKey, K::superKey}},
        {A::leftNext, xKey(KEY_1), {K::controlKey, K::superKey}},
        {A::rightNext, xKey(KEY_F5), {K::altKey}},
        {A::leftPrev, xKey(KEY_LEFT), {K::shiftKey, K::superKey}},
        {A::monitorNext, xKey(KEY_KP5), {K::superKey}},
        {A::monitorPrev, xKey(KEY_F12), {}},
    };
    struct Locks {
        const char* name;
        bool caps;
        bool num;
    };
    for (const Locks& locks : {Locks{"no lock", false, false}, Locks{"Caps Lock", true, false},
                               Locks{"Num Lock", false, true}, Locks{"both locks", true, true}}) {
        SCOPED_TRACE(locks.name);
        ASSERT_TRUE(keyboard_.setLocks(locks.caps, locks.num, numLockMask_, deadline()));
        for (const Press& press : presses) {
            SCOPED_TRACE(std::string(press.action.logName()));
            keyboard_.type(press.key, press.modifiers);
            EXPECT_EQ(next(), press.action.logName());
        }
    }
    EXPECT_TRUE(logged("HOTKEY RECEIVED: MONITOR_PREV"));
}

// A press is read on the desktop's own event connection, after every event the server
// generated before it: the decision it leads to asks the server nothing to see the desktop
// as of the press.
TEST_F(HotKeysTest, APressLeadsToADecisionThatAsksTheServerNothing) {
    loadShortcuts(twoShortcuts);
    struct Anticipated {
        DecisionSync ahead;
        int roundTrips;
    };
    std::promise<Anticipated> anticipated;
    bool pressed = false;
    center_->registerAll(
        store_->hotkeys(), [](SlotID) { return true; },
        [&](HotKeyAction) {
            if (std::exchange(pressed, true)) return;
            round_trips::start();
            const DecisionSync ahead = desktop_->anticipateDecision();
            anticipated.set_value({ahead, round_trips::beforeFirstSentEvent()});
        });
    // The desktop has been read before, as it always has by the time a shortcut is pressed.
    ASSERT_TRUE(desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly));
    keyboard_.type(xKey(KEY_F5), {K::altKey});
    const Anticipated press = anticipated.get_future().get();
    EXPECT_EQ(press.roundTrips, 0);

    round_trips::start();
    {
        const Decision decision = desktop_->beginDecision(press.ahead);
        EXPECT_TRUE(desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly));
    }
    EXPECT_EQ(round_trips::beforeFirstSentEvent(), 0);
}

TEST_F(HotKeysTest, AShortcutThatCannotBeHadIsReportedAndTheOthersStillWork) {
    // Another client holds ⌃⌘1 with Caps Lock only: our grab without locks succeeds before
    // the one with Caps Lock fails, and must be given back.
    ASSERT_TRUE(keyboard_.grab(xKey(KEY_1), controlSuper | XCB_MOD_MASK_LOCK));
    loadShortcuts(R"({"3":{"keyCode":18,"modifiers":4352,"display":"⌃⌘1"},
                      "4":{"keyCode":96,"modifiers":2048,"display":"⌥F5"},
                      "5":{"keyCode":96,"modifiers":2048,"display":"⌥F5"},
                      "12":{"keyCode":63,"modifiers":256,"display":"⌘key 0x3F"}})");
    EXPECT_EQ(results(), (std::vector<HotKeyResult>{HotKeyResult::heldByAnotherClient, HotKeyResult::registered,
                                                    HotKeyResult::sameAsAnother, HotKeyResult::keyNotInTable}));
    EXPECT_TRUE(
        logged("HOTKEY REGISTRATION: SWITCH_LEFT FAILED (held by another client) keyCode=18 (0x12) "
               "modifiers=4352 (0x1100) | ⌃⌘1"));
    EXPECT_TRUE(
        logged("HOTKEY REGISTRATION: SWITCH_LEFT_PREV FAILED (same keys as another shortcut) keyCode=96 "
               "(0x60) modifiers=2048 (0x800) | ⌥F5"));
    EXPECT_TRUE(
        logged("HOTKEY REGISTRATION: MONITOR_PREV FAILED (key not in table) keyCode=63 (0x3F) "
               "modifiers=256 (0x100) | ⌘key 0x3F"));
    EXPECT_TRUE(keyboard_.grab(xKey(KEY_1), controlSuper)) << "a grab of the failed shortcut was kept";

    keyboard_.type(xKey(KEY_F5), {K::altKey});
    EXPECT_EQ(next(), "SWITCH_RIGHT");
    keyboard_.ungrab(xKey(KEY_1), controlSuper);
    keyboard_.ungrab(xKey(KEY_1), controlSuper | XCB_MOD_MASK_LOCK);
}

TEST_F(HotKeysTest, AChangedShortcutIsGrabbedAgainAndTheOldOneReleased) {
    loadShortcuts(twoShortcuts);
    store_->setHotkey(A::leftNext, HotKeySpec{0x14, HotKeyModifier::control | HotKeyModifier::command, "⌃⌘3"});

    keyboard_.type(xKey(KEY_1), {K::controlKey, K::superKey});
    EXPECT_EQ(next(), "witness");
    keyboard_.type(xKey(KEY_3), {K::controlKey, K::superKey});
    EXPECT_EQ(next(), "SWITCH_LEFT");
    EXPECT_TRUE(keyboard_.grab(xKey(KEY_1), controlSuper)) << "the old shortcut is still grabbed";
    keyboard_.ungrab(xKey(KEY_1), controlSuper);
}

TEST_F(HotKeysTest, AHeldShortcutArrivesOnceHoweverOftenItRepeats) {
    loadShortcuts(twoShortcuts);
    // The server repeats a held key on its own timer (a second press from XTEST is ignored):
    // make it repeat after 30 ms, every 20 ms.
    ASSERT_EQ(std::system("xset r rate 30 50"), 0);
    fastRepeat_ = true;
    keyboard_.press(K::controlKey);
    keyboard_.press(K::superKey);
    keyboard_.press(xKey(KEY_1));
    const std::optional<xcb_timestamp_t> pressed = keyboard_.serverTime(deadline());
    ASSERT_TRUE(pressed);
    // Hold the key until the server's clock has passed ten repeats.
    std::optional<xcb_timestamp_t> now;
    do {
        now = keyboard_.serverTime(deadline());
    } while (now && *now - *pressed < 30 + 10 * 20);
    ASSERT_TRUE(now);
    keyboard_.release(xKey(KEY_1));
    keyboard_.release(K::superKey);
    keyboard_.release(K::controlKey);
    keyboard_.type(xKey(KEY_F5), {K::altKey});
    EXPECT_EQ(next(), "SWITCH_LEFT");
    EXPECT_EQ(next(), "SWITCH_RIGHT");
}

// Our keyboard grab ends with the release of the key that started it; a key released after
// that is released elsewhere, and its next press is a press all the same.
TEST_F(HotKeysTest, AKeyReleasedAfterOurGrabEndedIsPressedAfreshNextTime) {
    loadShortcuts(R"({"3":{"keyCode":18,"modifiers":4352,"display":"⌃⌘1"},
                      "4":{"keyCode":19,"modifiers":4352,"display":"⌃⌘2"}})");
    keyboard_.press(K::controlKey);
    keyboard_.press(K::superKey);
    keyboard_.press(xKey(KEY_1));
    keyboard_.press(xKey(KEY_2));
    keyboard_.release(xKey(KEY_1));
    keyboard_.release(xKey(KEY_2));
    keyboard_.release(K::superKey);
    keyboard_.release(K::controlKey);
    EXPECT_EQ(next(), "SWITCH_LEFT");
    EXPECT_EQ(next(), "SWITCH_RIGHT");
    keyboard_.type(xKey(KEY_2), {K::controlKey, K::superKey});
    EXPECT_EQ(next(), "SWITCH_RIGHT");
}

TEST_F(HotKeysTest, GrabsFollowNumLockToAnotherModifier) {
    loadShortcuts(twoShortcuts);
    ASSERT_TRUE(keyboard_.moveNumLock(4, 5));  // Mod2 to Mod3
    numLockMask_ = XCB_MOD_MASK_3;
    ASSERT_TRUE(keyboard_.setLocks(false, true, numLockMask_, deadline()));
    // The grabs are renewed once the mapping notification reaches the backend's thread;
    // until then the press goes to the focused window.
    const auto end = deadline();
    std::string outcome;
    do {
        keyboard_.type(xKey(KEY_1), {K::controlKey, K::superKey});
        outcome = next();
    } while (outcome == "witness" && Clock::now() < end);
    EXPECT_EQ(outcome, "SWITCH_LEFT");
    EXPECT_TRUE(keyboard_.grab(xKey(KEY_1), controlSuper | XCB_MOD_MASK_2)) << "the grab for the old bit is kept";
    keyboard_.ungrab(xKey(KEY_1), controlSuper | XCB_MOD_MASK_2);

    ASSERT_TRUE(keyboard_.setLocks(false, false, numLockMask_, deadline()));
    ASSERT_TRUE(keyboard_.moveNumLock(5, 4));
    numLockMask_ = XCB_MOD_MASK_2;
}

// Moving Num Lock to Mod3 makes each shortcut's lock variants new grabs; another client
// holding one of them takes the shortcut away.
TEST_F(HotKeysTest, AShortcutWhoseNewKeysAnotherClientHoldsAfterAMappingChangeIsReportedLost) {
    loadShortcuts(twoShortcuts);
    ASSERT_EQ(results(), std::vector<HotKeyResult>(2, HotKeyResult::registered));
    ASSERT_TRUE(keyboard_.grab(xKey(KEY_1), controlSuper | XCB_MOD_MASK_3));
    ASSERT_TRUE(keyboard_.moveNumLock(4, 5));  // Mod2 to Mod3
    numLockMask_ = XCB_MOD_MASK_3;

    const std::string line =
        "HOTKEY REGISTRATION: SWITCH_LEFT FAILED (held by another client) keyCode=18 (0x12) modifiers=4352 "
        "(0x1100) | ⌃⌘1";
    EXPECT_TRUE(eventually([&] {
        mainQueue_.drain();
        return logged(line);
    }));
    EXPECT_FALSE(desktop_->hotKeys().isRegistered(A(A::leftNext).rawValue()));
    EXPECT_EQ(resultsOf(center_->status()),
              (std::vector<HotKeyResult>{HotKeyResult::heldByAnotherClient, HotKeyResult::registered}));
    EXPECT_TRUE(keyboard_.grab(xKey(KEY_1), controlSuper)) << "a grab of the lost shortcut was kept";
    keyboard_.ungrab(xKey(KEY_1), controlSuper);
    keyboard_.type(xKey(KEY_F5), {K::altKey});
    EXPECT_EQ(next(), "SWITCH_RIGHT");

    keyboard_.ungrab(xKey(KEY_1), controlSuper | XCB_MOD_MASK_3);
    ASSERT_TRUE(keyboard_.moveNumLock(5, 4));
    numLockMask_ = XCB_MOD_MASK_2;
}

TEST_F(HotKeysTest, KeyTextsComeFromTheLayoutAndFollowAMappingChange) {
    struct Case {
        std::uint32_t keyCode;
        std::optional<std::string> text;
    };
    for (const Case& c : std::vector<Case>{{0x00, "a"},
                                           {0x12, "1"},
                                           {0x32, "`"},
                                           {0x2A, "\\"},
                                           {0x35, std::nullopt},     // Escape
                                           {0x24, std::nullopt},     // Return
                                           {0x7B, std::nullopt},     // left arrow
                                           {0x3F, std::nullopt}}) {  // not in the table
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(desktop_->hotKeys().keyText(c.keyCode), c.text);
    }
    const KeyText keyText = [this](std::uint32_t keyCode) { return desktop_->hotKeys().keyText(keyCode); };
    EXPECT_EQ(HotKeySpec::describe(0x00, EventFlag::option, keyText), "⌥A");

    const auto textOfA = [this](const std::string& wanted) {
        const auto end = deadline();
        while (desktop_->hotKeys().keyText(0x00) != wanted) {
            if (Clock::now() > end) return false;
        }
        return true;
    };
    ASSERT_TRUE(keyboard_.setSymbols(xKey(KEY_A), 'q', 'Q'));
    EXPECT_TRUE(textOfA("q"));
    ASSERT_TRUE(keyboard_.setSymbols(xKey(KEY_A), 'a', 'A'));
    EXPECT_TRUE(textOfA("a"));
}

// A shortcut is shown with the name its key has on the layout in use, the one that fires
// it: the stored text, recorded under the US layout, names the key beside T as Y.
TEST_F(HotKeysTest, TheShownShortcutFollowsTheLayoutToTheKeyThatFiresIt) {
    loadShortcuts(R"({"3":{"keyCode":16,"modifiers":4352,"display":"⌃⌘Y"}})");
    store_->keyText = [this](std::uint32_t keyCode) { return desktop_->hotKeys().keyText(keyCode); };
    EXPECT_EQ(store_->display(A::leftNext), "Ctrl+Super+Y");
    std::atomic<bool> mappingChanged = false;
    desktop_->hotKeys().setKeymapChangedHandler([&] { mappingChanged = true; });

    otherLayout_ = true;
    ASSERT_EQ(std::system("setxkbmap de"), 0);
    const auto end = deadline();
    while (!mappingChanged && Clock::now() < end) {
    }
    desktop_->hotKeys().setKeymapChangedHandler(nullptr);
    ASSERT_TRUE(mappingChanged) << "no word of the new layout";
    EXPECT_EQ(store_->display(A::leftNext), "Ctrl+Super+Z");
    keyboard_.type(xKey(KEY_Y), {K::controlKey, K::superKey});
    EXPECT_EQ(next(), "SWITCH_LEFT");
}

// With two layouts, a locked second group is the layout in use: the key beside Tab types A
// in the French group and is shown so, and the digit-3 key types ". A group lock changes no
// keymap, so word of it must come from the keyboard state.
TEST_F(HotKeysTest, TheShownShortcutFollowsALockedGroup) {
    loadShortcuts(R"({"3":{"keyCode":12,"modifiers":4352,"display":"⌃⌘Q"}})");
    store_->keyText = [this](std::uint32_t keyCode) { return desktop_->hotKeys().keyText(keyCode); };
    std::atomic<bool> changed = false;
    desktop_->hotKeys().setKeymapChangedHandler([&] { changed = true; });
    const auto heardOfChange = [&] {
        const auto end = deadline();
        while (!changed && Clock::now() < end) {
        }
        return changed.load();
    };
    // The press comes after every notification before it on the same connection: once it
    // is taken, a later word of change is one of what came after.
    const auto pressTheShortcut = [&] {
        keyboard_.type(xKey(KEY_Q), {K::controlKey, K::superKey});
        EXPECT_EQ(next(), "SWITCH_LEFT");
        changed = false;
    };
    otherLayout_ = true;
    ASSERT_EQ(std::system("setxkbmap -layout us,fr"), 0);
    ASSERT_TRUE(heardOfChange()) << "no word of the new layouts";
    EXPECT_EQ(store_->display(A::leftNext), "Ctrl+Super+Q");
    pressTheShortcut();

    ASSERT_TRUE(keyboard_.lockGroup(1));
    EXPECT_TRUE(heardOfChange()) << "no word of the locked group";
    EXPECT_EQ(store_->display(A::leftNext), "Ctrl+Super+A");
    EXPECT_EQ(desktop_->hotKeys().keyText(0x14), "\"");
    pressTheShortcut();

    ASSERT_TRUE(keyboard_.lockGroup(0));
    EXPECT_TRUE(heardOfChange()) << "no word of the first group locked again";
    EXPECT_EQ(store_->display(A::leftNext), "Ctrl+Super+Q");
    desktop_->hotKeys().setKeymapChangedHandler(nullptr);
}

// The table's XKB names find the same keys as its evdev codes on this evdev server, so the
// names serve where the keycodes are not evdev's.
TEST(KeyTableOnTheServer, EachXkbNameNamesTheKeyOfItsEvdevCode) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    ASSERT_TRUE(xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr));
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(
        context, connection, xkb_x11_get_core_keyboard_device_id(connection), XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap, nullptr);
    for (const PhysicalKey& key : physicalKeys()) {
        SCOPED_TRACE(std::string(key.xkbName));
        EXPECT_EQ(xkb_keymap_key_by_name(keymap, std::string(key.xkbName).c_str()), key.evdevCode + 8u);
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    xcb_disconnect(connection);
}

}  // namespace
}  // namespace pivora
