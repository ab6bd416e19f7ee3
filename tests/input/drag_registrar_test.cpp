// The drag state machine on the simulated desktop: drags under window managers that move
// the frame with the pointer, lag behind it or move it only at the release, presses and
// releases that reach the registrar after the window moved on, a window that closes before
// the release, resizes, cancels, refused presses, unregistration, the probes' reads, and the
// pointer card towards the settings window's drop areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/slot_engine_fixture.h"
#include "input/drag_registrar.h"
#include "settings/settings_store.h"
#include "support/memory_defaults.h"

namespace pivora {
namespace {

constexpr std::int32_t mail = 100;
constexpr EventFlags registerKey = EventFlag::command | EventFlag::shift;
const Rect preDrag{100, 100, 800, 600};
const Point grip{500, 110};  // on the title bar

// What the drag showed, call by call.
struct RecordingOutlines final : SlotOutlines {
    void show(const std::optional<SlotKey>& highlight) override { shown.push_back(highlight); }
    void hide() override { ++hides; }
    std::vector<std::optional<SlotKey>> shown;
    int hides = 0;
};

struct RecordingCard final : PointerCard {
    void show(std::int32_t, const std::string& appName, const std::string&) override {
        calls.push_back("show " + appName);
    }
    void follow(Point, std::optional<SlotID> hover) override {
        calls.push_back("follow " + (hover ? std::to_string(hover->rawValue) : std::string("none")));
    }
    void absorb(const Rect&) override { calls.push_back("absorb"); }
    void dismiss() override { calls.push_back("dismiss"); }
    std::vector<std::string> calls;
};

// How the window manager moves the frame of a window dragged by its title bar. A busy one
// trails by three steps and applies them only once the button is up.
enum class Manager { follows, lags, atRelease, busy };

class DragRegistrarTest : public SlotEngineFixture {
protected:
    DragRegistrarTest() {
        configureStudio();
        addApp(mail, "Mail");
        desktop.setOwnPid(1);
        // The register key the cases hold.
        settings.selectDragKey(DragRegisterKey(DragRegisterKey::command | DragRegisterKey::shift));
        resolution = DragResolution::create({worker, desktop, manager, registry, log, redactor});
        resolution->unregister = [this](const Uuid& id) { unregistered.push_back(id); };
        registrar = DragRegistrar::create({worker, desktop, registry, settings, log, resolution, outlines, card,
                                           [this](std::function<void()> block) { mainQueue.post(std::move(block)); }});
    }

    // As the tap delivers them: with the desktop's moment at the button's press or release.
    void press(Point pointer, EventFlags flags) {
        registrar->handle(MouseKind::down, pointer, flags, desktop.windowList().markMoment(0));
    }
    void release(Point pointer, EventFlags flags) {
        registrar->handle(MouseKind::up, pointer, flags, desktop.windowList().markMoment(0));
    }

    // Presses on the title bar, drags by `by` in steps of 16 ms, releases there and lets
    // the hand-over run. `afterRelease` is what the window manager does once the button is
    // up, before the release reaches the registrar.
    void dragWindow(std::uint32_t window, Point by, EventFlags flags, Manager model = Manager::follows,
                    const std::function<void()>& beforeRelease = {}, const std::function<void()>& afterRelease = {}) {
        const Rect from = desktop.window(window)->frame;
        press(grip, flags);
        constexpr int steps = 10;
        Point pointer = grip;
        for (int i = 1; i <= steps; ++i) {
            pointer = {grip.x + by.x * i / steps, grip.y + by.y * i / steps};
            if (model == Manager::follows || model == Manager::lags) {
                const double lag = model == Manager::lags ? 30 : 0;
                // The frame trails the pointer by `lag` in each direction, never overtaking it.
                const auto trail = [lag](double v) { return v > 0 ? std::max(0.0, v - lag) : std::min(0.0, v + lag); };
                desktop.move(window, {from.x + trail(by.x * i / steps), from.y + trail(by.y * i / steps), from.width,
                                      from.height});
            } else if (model == Manager::busy && i > 3) {
                desktop.move(window, {from.x + by.x * (i - 3) / steps, from.y + by.y * (i - 3) / steps, from.width,
                                      from.height});
            }
            advance(std::chrono::milliseconds(16));
            registrar->handle(MouseKind::dragged, pointer, flags);
        }
        if (model == Manager::atRelease) desktop.move(window, {from.x + by.x, from.y + by.y, from.width, from.height});
        if (beforeRelease) beforeRelease();
        const std::optional<InputMoment> released = desktop.windowList().markMoment(0);
        if (model == Manager::busy) desktop.move(window, {from.x + by.x, from.y + by.y, from.width, from.height});
        if (afterRelease) afterRelease();
        registrar->handle(MouseKind::up, pointer, flags, released);
        advance(seconds(0.12));
        mainQueue.drain();
    }

    std::vector<std::string> dragLines() {
        std::vector<std::string> found;
        for (const std::string& line : takeLines()) {
            if (line.starts_with("DRAG")) found.push_back(line);
        }
        return found;
    }

    std::uint32_t openMail() { return desktop.addWindow(mail, {.frame = preDrag}); }

    const SlotKey studioLeft{"display-a", SlotID{0}};
    MemoryDefaults defaults;
    SettingsStore settings{defaults, log, registry};
    RecordingOutlines outlines;
    RecordingCard card;
    std::shared_ptr<DragResolution> resolution;
    std::shared_ptr<DragRegistrar> registrar;
    std::vector<Uuid> unregistered;
};

TEST_F(DragRegistrarTest, TheWindowManagersWayOfMovingTheFrame) {
    const struct {
        const char* name;
        Manager model;
        bool outlined;  // the move was seen while the button was down
    } cases[] = {{"Follows", Manager::follows, true},
                 {"Lags", Manager::lags, true},
                 {"MovesAtRelease", Manager::atRelease, false},
                 {"AppliesTheLastStepsAfterTheRelease", Manager::busy, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t window = openMail();
        outlines.shown.clear();
        dragWindow(window, {-300, 200}, registerKey, c.model);
        ASSERT_EQ(entries(studioLeft).size(), 1u);
        EXPECT_EQ(entries(studioLeft).back()->element, desktop.windowElement(window));
        EXPECT_EQ(desktop.window(window)->frame, (Rect{0, 0, 960, 1080}));
        EXPECT_EQ(!outlines.shown.empty(), c.outlined);
        if (c.outlined) {
            EXPECT_EQ(outlines.shown.back(), studioLeft);
        }
        const std::vector<std::string> lines = dragLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "DRAG BEGIN #" + std::to_string(&c - cases + 1) +
                                " pointer=(500,110) app=Mail pid=100 CG#" + std::to_string(window) +
                                " frame=(100,100 800x600) source=CGWindowList");
        EXPECT_TRUE(lines[1].ends_with("verdict=WINDOW_MOVE target=Left via drag+commandShift")) << lines[1];
        EXPECT_TRUE(lines[2].starts_with("DRAG REGISTER: AX resolved Mail")) << lines[2];
        const Uuid id = entries(studioLeft).back()->id;
        onWorker([&] { manager->model().remove(id); });
    }
}

TEST_F(DragRegistrarTest, AWindowClosedBeforeTheRelease) {
    const std::uint32_t window = openMail();
    dragWindow(window, {-300, 200}, registerKey, Manager::follows, [&] { desktop.close(window); });
    const std::vector<std::string> lines = dragLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "DRAG END #1 Mail CG#" + std::to_string(window) +
                            ": window gone at mouseUp → verdict=REJECT reason=window not found");
    EXPECT_EQ(lines[2], "DRAG REGISTER: ignored (not a window move) — Mail → Left via drag+commandShift");
    EXPECT_TRUE(entries(studioLeft).empty());
}

TEST_F(DragRegistrarTest, ResizesAndClicksAreNoMoves) {
    const std::uint32_t window = openMail();
    // Dragging the right edge: the frame grows, its origin stays.
    registrar->handle(MouseKind::down, {899, 400}, registerKey);
    desktop.move(window, {100, 100, 860, 600});
    registrar->handle(MouseKind::dragged, {959, 400}, registerKey);
    registrar->handle(MouseKind::up, {959, 400}, registerKey);
    // A click without motion.
    registrar->handle(MouseKind::down, grip, registerKey);
    registrar->handle(MouseKind::up, grip, registerKey);
    const std::vector<std::string> lines = dragLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(
        lines[1].ends_with("sizeChanged=true final=(100,100 860x600) verdict=REJECT reason=size changed "
                           "target=Left via drag+commandShift"))
        << lines[1];
    EXPECT_EQ(lines[2], "DRAG REGISTER: ignored (not a window move) — Mail → Left via drag+commandShift");
    EXPECT_TRUE(lines[4].find("verdict=REJECT reason=window did not move") != std::string::npos) << lines[4];
    EXPECT_TRUE(outlines.shown.empty()) << "no move, no feedback";
}

TEST_F(DragRegistrarTest, ATilingManagersResizeAfterTheReleaseIsStillAMove) {
    const std::uint32_t window = openMail();
    // Dropped at the screen's edge, the window is stretched to the screen's full height.
    dragWindow(window, {-300, 200}, registerKey, Manager::follows, {}, [&] {
        desktop.move(window, {-200, 300, 800, 780});
    });
    const std::vector<std::string> lines = dragLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[1].find("sizeChanged=false final=(-200,300 800x600) verdict=WINDOW_MOVE") != std::string::npos)
        << lines[1];
    EXPECT_EQ(entries(studioLeft).size(), 1u);
}

// A manager further behind than the follow tolerance that catches up after the last motion,
// the button still held: the feedback comes without another motion and is not repeated; once
// the button is up, a catch-up shows nothing.
TEST_F(DragRegistrarTest, AWindowThatCatchesUpAfterTheLastMotionGetsItsFeedback) {
    const Rect dropArea{1000, 100, 400, 800};
    const struct {
        const char* name;
        EventFlags flags;
        bool dropAreas;
        bool releasedFirst;
        std::vector<std::optional<SlotKey>> outlined;
        std::vector<std::string> cardCalls;  // from the catch-up on
    } cases[] = {
        {"Outlines", registerKey, false, false, {studioLeft}, {"dismiss"}},
        {"PointerCard", 0, true, false, {}, {"show Mail", "follow none"}},
        // Judged once it caught up: the card it never showed is put away.
        {"ReleasedBeforeItCaughtUp", registerKey, false, true, {}, {"dismiss"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registrar->settingsDropRect = [&](SlotID slot) -> std::optional<Rect> {
            return c.dropAreas && slot.rawValue == 0 ? std::optional(dropArea) : std::nullopt;
        };
        outlines.shown.clear();
        card.calls.clear();
        const std::uint32_t window = openMail();
        press(grip, c.flags);
        Point pointer = grip;
        for (int i = 1; i <= 10; ++i) {
            pointer = {grip.x - 30.0 * i, grip.y + 20.0 * i};
            // Three steps behind: 90 points in x.
            if (i > 3) desktop.move(window, {preDrag.x - 30.0 * (i - 3), preDrag.y + 20.0 * (i - 3), 800, 600});
            advance(std::chrono::milliseconds(16));
            registrar->handle(MouseKind::dragged, pointer, c.flags);
            mainQueue.drain();
        }
        advance(seconds(0.2));
        mainQueue.drain();
        ASSERT_TRUE(outlines.shown.empty()) << "trailing by more than the tolerance";
        ASSERT_EQ(std::ranges::count(card.calls, "show Mail"), 0);
        if (c.releasedFirst) release(pointer, c.flags);
        card.calls.clear();
        desktop.move(window, {preDrag.x - 300, preDrag.y + 200, 800, 600});
        for (int i = 0; i < 20; ++i) {
            advance(std::chrono::milliseconds(50));
            mainQueue.drain();
        }
        EXPECT_EQ(outlines.shown, c.outlined);
        EXPECT_EQ(card.calls, c.cardCalls);
        if (!c.releasedFirst) release(pointer, c.flags);
        advance(seconds(0.12));
        mainQueue.drain();
        desktop.close(window);
    }
}

// A manager that answers the release's round trips while its move still trails the pointer
// (Mutter moves windows at its frame clock): the verdict waits while the window comes on,
// also through a spell in which the manager, starved, neither moves it nor answers; a window
// that stopped short is judged as soon as it holds still, long before the bound.
TEST_F(DragRegistrarTest, AWindowStillMovingAtTheReleaseIsJudgedWhereItSettles) {
    const Point by{-300, 200};
    const Rect trailing{preDrag.x - 100, preDrag.y + 60, 800, 600};  // 200 points behind at the release
    const Rect caughtUp{preDrag.x + by.x, preDrag.y + by.y, 800, 600};
    const Rect stoppedShort{preDrag.x - 160, preDrag.y + 100, 800, 600};
    const struct {
        const char* name;
        std::vector<Rect> framesAfterTheRelease;  // one each 16 ms, after `starved`
        std::string verdict;
        std::size_t registered;
        Duration starved = {};  // the manager neither moves nor answers for so long
    } cases[] = {
        {"CatchesUp",
         {{preDrag.x - 160, preDrag.y + 100, 800, 600}, {preDrag.x - 220, preDrag.y + 140, 800, 600}, caughtUp},
         "verdict=WINDOW_MOVE",
         1},
        {"HoldsStillWhereItWas", {}, "verdict=REJECT reason=window did not follow pointer", 0},
        {"StopsShort",
         {{preDrag.x - 130, preDrag.y + 80, 800, 600}, stoppedShort},
         "verdict=REJECT reason=window did not follow pointer",
         0},
        {"CatchesUpOnceItIsScheduledAgain", {caughtUp}, "verdict=WINDOW_MOVE", 1, std::chrono::milliseconds(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t window = openMail();
        press(grip, registerKey);
        desktop.move(window, trailing);
        advance(std::chrono::milliseconds(16));
        registrar->handle(MouseKind::dragged, {grip.x + by.x, grip.y + by.y}, registerKey);
        desktop.setManagerAnswers(c.starved == Duration{});
        desktop.scheduler().schedule(c.starved, [&] { desktop.setManagerAnswers(true); });
        for (std::size_t i = 0; i < c.framesAfterTheRelease.size(); ++i) {
            desktop.scheduler().schedule(c.starved + std::chrono::milliseconds(16) * (i + 1),
                                         [&, frame = c.framesAfterTheRelease[i]] { desktop.move(window, frame); });
        }
        release({grip.x + by.x, grip.y + by.y}, registerKey);
        // Judged once it follows or has held still for longer than a busy manager's frame,
        // well inside the bound.
        std::vector<std::string> lines = dragLines();
        Duration waited{};
        while (lines.size() < 2 && waited < seconds(2)) {
            advance(std::chrono::milliseconds(10));
            waited += std::chrono::milliseconds(10);
            mainQueue.drain();
            std::ranges::copy(dragLines(), std::back_inserter(lines));
        }
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(lines[1].find(c.verdict) != std::string::npos) << lines[1];
        EXPECT_LE(waited, c.starved + seconds(0.3));
        advance(seconds(0.12));
        mainQueue.drain();
        EXPECT_EQ(entries(studioLeft).size(), c.registered);
        if (c.registered) {
            const Uuid id = entries(studioLeft).back()->id;
            onWorker([&] { manager->model().remove(id); });
        }
        dragLines();
        desktop.close(window);
    }
}

// Dragging the left or the top edge moves the frame's origin with the pointer as a move
// would; the size tells them apart, and it changed after the only probe of the drag.
TEST_F(DragRegistrarTest, AResizeByAnEdgeThatNoProbeSawIsNoMove) {
    const struct {
        const char* name;
        Point grab;
        Rect resized;
    } cases[] = {{"LeftEdge", {100, 400}, {40, 100, 860, 600}}, {"TopEdge", {500, 100}, {100, 40, 800, 660}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t window = openMail();
        const Point to{c.grab.x + c.resized.x - preDrag.x, c.grab.y + c.resized.y - preDrag.y};
        press(c.grab, registerKey);
        advance(std::chrono::milliseconds(16));
        registrar->handle(MouseKind::dragged, c.grab, registerKey);  // probed: not moved yet
        desktop.move(window, c.resized);
        advance(std::chrono::milliseconds(16));
        registrar->handle(MouseKind::dragged, to, registerKey);  // too soon for another probe
        release(to, registerKey);
        advance(seconds(0.12));
        const std::vector<std::string> lines = dragLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[1].find("sizeChanged=true") != std::string::npos) << lines[1];
        EXPECT_TRUE(lines[1].find("verdict=REJECT reason=size changed") != std::string::npos) << lines[1];
        EXPECT_TRUE(lines[2].starts_with("DRAG REGISTER: ignored (not a window move)")) << lines[2];
        EXPECT_TRUE(entries(studioLeft).empty());
        desktop.close(window);
    }
}

// The window manager moves the frame at once; the registrar may come to the press only
// after the first step, or after the whole of a flick.
TEST_F(DragRegistrarTest, APressIsJudgedByWhatWasUnderThePointerWhenItCame) {
    const struct {
        const char* name;
        int stepsBeforeThePress;
    } cases[] = {{"FirstStepBeforeThePress", 1}, {"WholeFlickBeforeThePress", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t window = openMail();
        const std::optional<InputMoment> pressed = desktop.windowList().markMoment(0);
        std::vector<Point> steps;
        for (int i = 1; i <= 10; ++i) steps.push_back({grip.x - 30.0 * i, grip.y + 20.0 * i});
        const auto moveWith = [&](Point pointer) {
            desktop.move(window, {preDrag.x + pointer.x - grip.x, preDrag.y + pointer.y - grip.y, 800, 600});
        };
        for (int i = 0; i < c.stepsBeforeThePress; ++i) moveWith(steps[std::size_t(i)]);
        registrar->handle(MouseKind::down, grip, registerKey, pressed);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (int(i) >= c.stepsBeforeThePress) moveWith(steps[i]);
            advance(std::chrono::milliseconds(16));
            registrar->handle(MouseKind::dragged, steps[i], registerKey);
        }
        release(steps.back(), registerKey);
        advance(seconds(0.12));
        mainQueue.drain();
        const std::vector<std::string> lines = dragLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "DRAG BEGIN #" + std::to_string(&c - cases + 1) +
                                " pointer=(500,110) app=Mail pid=100 CG#" + std::to_string(window) +
                                " frame=(100,100 800x600) source=CGWindowList");
        EXPECT_TRUE(lines[1].ends_with("verdict=WINDOW_MOVE target=Left via drag+commandShift")) << lines[1];
        ASSERT_EQ(entries(studioLeft).size(), 1u);
        EXPECT_EQ(entries(studioLeft).back()->element, desktop.windowElement(window));
        const Uuid id = entries(studioLeft).back()->id;
        onWorker([&] { manager->model().remove(id); });
    }
}

// A drag's probes run on the interface thread: they read the dragged window's frame, never
// a copy of the whole window list.
TEST_F(DragRegistrarTest, TheProbesReadTheDraggedWindowAlone) {
    const std::uint32_t window = openMail();
    press(grip, registerKey);
    const int copiesAtThePress = desktop.windowListCopies();
    for (int i = 1; i <= 10; ++i) {
        desktop.move(window, {100 - 30.0 * i, 100 + 20.0 * i, 800, 600});
        advance(std::chrono::milliseconds(60));
        registrar->handle(MouseKind::dragged, {grip.x - 30.0 * i, grip.y + 20.0 * i}, 0);
    }
    EXPECT_EQ(desktop.windowListCopies(), copiesAtThePress);
    registrar->handle(MouseKind::up, {grip.x - 300, grip.y + 200}, 0);
}

TEST_F(DragRegistrarTest, PlainDragsAndCancelsRegisterNothing) {
    const std::uint32_t window = openMail();
    dragWindow(window, {-300, 200}, 0);
    EXPECT_TRUE(dragLines().empty()) << "a plain drag writes nothing";
    EXPECT_TRUE(outlines.shown.empty());

    openMail();
    registrar->handle(MouseKind::down, grip, registerKey);
    registrar->handle(MouseKind::cancel, {}, 0);  // a wheel switch began
    registrar->handle(MouseKind::up, grip, registerKey);
    advance(seconds(0.12));
    EXPECT_EQ(dragLines().back(), "DRAG REGISTER: cancelled");
    EXPECT_TRUE(entries(studioLeft).empty());
}

TEST_F(DragRegistrarTest, APressOnOurOwnWindowIsRefusedAtARelease) {
    desktop.addProcess({.pid = 1, .name = "Ostrel"});
    openMail();
    desktop.addWindow(1, {.frame = {0, 0, 960, 1080}});  // the settings window, say
    registrar->handle(MouseKind::down, grip, registerKey);
    registrar->handle(MouseKind::up, {200, 300}, registerKey);
    const std::vector<std::string> lines = dragLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(
        lines[0].starts_with("DRAG REGISTER: not started — preflight rejected (Pivora's own window) "
                             "[pointer=(500,110) by=layer=0 bundle="))
        << lines[0];
}

// Windows no window manager manages are not in the stacking list of managed windows, yet
// lie in front of them.
TEST_F(DragRegistrarTest, APressOnAnUnmanagedWindowAboveTheWindow) {
    constexpr std::int32_t files = 200;
    addApp(files, "Files");
    const Rect overTitleBar{450, 100, 120, 160};
    const struct {
        const char* name;
        std::int32_t pid;
        std::int64_t layer;
        const char* refusal;  // nothing: the window beneath is dragged
    } cases[] = {
        {"AnotherApplicationsMenu", files, WindowLayer::menu, "non-normal layer 101 (Files)"},
        {"ItsTooltip", files, WindowLayer::tooltip, "non-normal layer 200 (Files)"},
        {"OurClickThroughPanel", 1, WindowLayer::unmanaged, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t window = openMail();
        const std::uint32_t above = desktop.showUnmanagedWindow(c.pid, overTitleBar, c.layer);
        registrar->decorativePanels = [above, &c] {
            return c.pid == 1 ? std::unordered_set<std::int64_t>{above} : std::unordered_set<std::int64_t>{};
        };
        dragWindow(window, {-300, 200}, registerKey);
        const std::vector<std::string> lines = dragLines();
        ASSERT_FALSE(lines.empty());
        if (c.refusal) {
            EXPECT_TRUE(lines[0].starts_with(std::string("DRAG REGISTER: not started — preflight rejected (") +
                                             c.refusal + ") [pointer=(500,110) by=layer="))
                << lines[0];
            EXPECT_TRUE(entries(studioLeft).empty());
        } else {
            ASSERT_EQ(entries(studioLeft).size(), 1u);
            EXPECT_EQ(entries(studioLeft).back()->element, desktop.windowElement(window));
        }
        desktop.close(window);
        desktop.close(above);
    }
}

TEST_F(DragRegistrarTest, TheUnregisterKeyUnregistersTheDraggedWindow) {
    ASSERT_TRUE(settings.selectDragUnregisterKey(
        DragRegisterKey(DragRegisterKey::command | DragRegisterKey::shift | DragRegisterKey::option)));
    const std::uint32_t window = openMail();
    const auto entry = registerWindow(studioLeft, window, "Mail");
    dragWindow(window, {300, 0}, registerKey | EventFlag::option);
    EXPECT_EQ(unregistered, (std::vector<Uuid>{entry->id}));
    EXPECT_TRUE(outlines.shown.empty()) << "no outlines while unregistering";
}

TEST_F(DragRegistrarTest, TheCardIsAbsorbedOnlyForItsOwnDrag) {
    const Rect dropArea{1000, 100, 400, 800};
    registrar->settingsDropRect = [&](SlotID slot) -> std::optional<Rect> {
        return slot.rawValue == 0 ? std::optional(dropArea) : std::nullopt;
    };
    const std::uint32_t window = openMail();
    dragWindow(window, {700, 300}, 0);
    ASSERT_FALSE(card.calls.empty());
    EXPECT_EQ(card.calls.back(), "absorb");
    EXPECT_NE(std::find(card.calls.begin(), card.calls.end(), "show Mail"), card.calls.end());
    EXPECT_NE(std::find(card.calls.begin(), card.calls.end(), "follow 0"), card.calls.end());
    EXPECT_EQ(entries(studioLeft).size(), 1u);

    // A second drop whose completion arrives after a newer press leaves the card alone.
    const std::uint32_t other = openMail();
    registrar->handle(MouseKind::down, grip, 0);
    for (int i = 1; i <= 5; ++i) {
        desktop.move(other, {100 + 140.0 * i, 100 + 60.0 * i, 800, 600});
        advance(std::chrono::milliseconds(60));
        registrar->handle(MouseKind::dragged, {grip.x + 140.0 * i, grip.y + 60.0 * i}, 0);
    }
    registrar->handle(MouseKind::up, {1200, 410}, 0);
    registrar->handle(MouseKind::down, {5, 5}, 0);
    card.calls.clear();
    advance(seconds(0.12));
    mainQueue.drain();
    EXPECT_TRUE(card.calls.empty());
}

}  // namespace
}  // namespace pivora
