// The settings window with the real program on the virtual desktop: opened from the tray
// menu, it shows the registered windows as rows of the left card, and a row dragged by XTEST
// to the top of its card changes the slot's order; a row rested on another display's chip
// lands on that display's card; a window dragged over it by its title bar lowers it, shows
// its slots as drop areas, and registers where it is dropped; a shortcut recorded in it
// switches its slot once the window is closed, and a recording ends when the window is left
// behind for another one or minimised.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bell_counter.h"
#include "settings_window_e2e_fixture.h"
#include "support/eventually.h"
#include "support/log_lines.h"

namespace pivora {
namespace {

TEST_F(OstrelSettingsE2ETest, TheLastRowDraggedToTheTopLeadsItsSlot) {
    Child ostrel = launch();
    for (int n = 1; n <= 3; ++n) {
        openActive("W" + std::to_string(n) + " " + std::to_string(100 + 40 * n) + " 100 500 400 title Draft " +
                   std::to_string(n));
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(n) + "] via hotkey: "));
    }
    ASSERT_TRUE(eventuallyLogged("MODEL Left=[PivoraTestClient, PivoraTestClient, ▶PivoraTestClient]"));

    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;

    const std::optional<Rect> first = eventuallyShown("slotRow", 0, 3);
    const std::optional<Rect> third = eventuallyShown("slotRow", 2, 3);
    ASSERT_TRUE(first && third);
    const std::size_t before = messages().size();
    // From the middle of the third row into the upper half of the first.
    drag(int(third->center().x), int(third->center().y), int(first->y + first->height / 4));
    ASSERT_TRUE(eventually([&] { return !startingWith(withoutFirst(messages(), before), "REORDER Left: ").empty(); }))
        << readFile(logFile());
    EXPECT_TRUE(eventuallyLogged("MODEL Left=[▶PivoraTestClient, PivoraTestClient, PivoraTestClient]"));
    EXPECT_TRUE(startingWith(messages(), "SETTINGS ROW DRAG").empty()) << "a reorder writes no row-drag line";
    EXPECT_TRUE(alive(ostrel));
}

// A saved frame taller than the work area, as a taskbar leaves it, put the window's bottom
// with 初期値に戻す and the status line under the panel or off the screen.
TEST_F(OstrelSettingsE2ETest, TheWindowStaysInsideTheVisibleFrameOfItsDisplay) {
    presetDefaults({{"NSWindow Frame PivoraSettingsWindow", "100 200 680 1070"}});
    Child ostrel = launch();
    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;
    // The work area under the tray host's strip.
    const Rect visible{0, 24, 1920, 1056};
    EXPECT_TRUE(eventually([&] {
        frame = frameOfSettings(*settings);
        return frame && frame->y >= visible.y && frame->maxY() <= visible.maxY() && frame->width == 682;
    })) << "frame "
        << frame->x << "," << frame->y << " " << frame->width << "x" << frame->height;
    screenshotIfAsked("PIVORA_E2E_SETTINGS_FIT_SHOT");
    EXPECT_TRUE(alive(ostrel));
}

TEST_F(OstrelSettingsE2ETest, AWindowDraggedOverItIsDroppedIntoTheSlotUnderThePointer) {
    Child ostrel = launch();
    DropScene scene;
    openDropScene(ostrel, scene);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return stackedAbove(scene.settings->window, scene.draft->window); })) << "kept above";

    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    driver.moveTo(scene.flight.fromX, scene.flight.fromY);
    bool lowered = false;
    bool overlaid = false;
    driver.dragBy(scene.flight.dx, scene.flight.dy, {}, [&] {
        lowered = eventually([&] { return stackedAbove(scene.draft->window, scene.settings->window); });
        overlaid = eventually([&] {
            const std::optional<Rect> now = frameOfSettings(*scene.settings);
            return now && windowOfAt(ostrel.pid, *now);
        });
        screenshotIfAsked("PIVORA_E2E_OVERLAY_SHOT");
    });
    EXPECT_TRUE(lowered) << "the settings window stayed above the dragged window";
    EXPECT_TRUE(overlaid) << "no drop overlay over the settings window";
    EXPECT_TRUE(eventuallyLogged("SETTINGS DRAG MODE: on (settings lowered below CG#" +
                                 std::to_string(scene.draft->window) + ")"));
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via settings drop area: "));
    EXPECT_TRUE(eventuallyLogged("MODEL Left=[] | Right=[▶PivoraTestClient]"));
    EXPECT_TRUE(eventuallyLogged("SETTINGS DRAG MODE: off (settings back to floating)"));
    EXPECT_TRUE(eventually([&] { return stackedAbove(scene.settings->window, scene.draft->window); }))
        << "not kept above again";
    EXPECT_TRUE(alive(ostrel));
}

// Both are kept above the other windows; the palette's level is the higher one, whether the
// settings window opens after it or is clicked and raised.
TEST_F(OstrelSettingsE2ETest, ThePaletteStaysAboveTheSettingsWindow) {
    presetDefaults({{"monitorPaletteMode", "shown"}});
    Child ostrel = launch();
    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;
    // Of the program's windows, the two the window manager stacks.
    std::uint32_t palette = 0;
    ASSERT_TRUE(eventually([&] {
        for (const std::uint32_t window : stacking()) {
            const std::vector<std::string> ours = visibleWindowsOf(ostrel.pid);
            if (window != settings->window && std::ranges::find(ours, std::to_string(window)) != ours.end()) {
                palette = window;
            }
        }
        return palette != 0;
    })) << "the palette is not stacked";
    EXPECT_TRUE(eventually([&] { return stackedAbove(palette, settings->window); })) << "opened over the palette";

    // A click on the title bar of the window, active already: the window manager raises it
    // without activating it. A window of the test client moved after the click tells when
    // the manager has dealt with it, as it handles its events in order.
    ASSERT_TRUE(activeSettingsWindow(ostrel).has_value());
    const Element witness = open(client_, "witness 10 600 200 100 title Witness");
    pointer("windowactivate --sync " + std::to_string(settings->window));
    pointer("mousemove " + at({frame->x + frame->width / 2, frame->y + 8}) + " click 1");
    client_.send("move witness 40 600");
    ASSERT_TRUE(eventually([&] {
        const std::optional<Rect> seen = frameOf(witness);
        return seen && seen->x == 40;
    })) << "the window manager did not move the witness";
    EXPECT_TRUE(eventually([&] { return stackedAbove(palette, settings->window); })) << "raised over the palette";
    EXPECT_TRUE(alive(ostrel));
}

// The right display drawn at scale 2: the window moved onto it keeps its size in points (twice
// its pixels, within the display), its drop overlay covers it and a window dropped onto it is
// registered; it opens there again, as large, after a restart.
TEST_F(OstrelSettingsE2ETest, OnADisplayOfScaleTwoTheWindowKeepsItsPointsAndTakesDrops) {
    ASSERT_NO_FATAL_FAILURE(splitScreen(640));
    EnvironmentChanges scaled = reportingWidgets();
    scaled["QT_SCREEN_SCALE_FACTORS"] = "left=1;right=2";
    Child ostrel = OstrelE2ETest::launch(scaled);
    DropScene scene;
    openDropScene(ostrel, scene);
    if (HasFatalFailure()) return;
    const double pointsWide = scene.frame->width;
    ASSERT_EQ(std::system(("xdotool windowmove " + std::to_string(scene.settings->window) + " 700 100").c_str()), 0);
    std::optional<Rect> moved;
    ASSERT_TRUE(eventually([&] {
        moved = frameOfSettings(*scene.settings);
        return moved && moved->x >= 640 && moved->maxX() <= 1920 && moved->width >= 2 * pointsWide - 4;
    })) << "not refitted: "
        << (moved ? std::to_string(moved->x) + " " + std::to_string(moved->width) : "none") << " for " << pointsWide
        << " points";

    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    driver.moveTo(scene.flight.fromX, scene.flight.fromY);
    const int toX = int(moved->x + moved->width * 3 / 4), toY = int(moved->y + moved->height / 2);
    bool overlaid = false;
    driver.dragBy(toX - scene.flight.fromX, toY - scene.flight.fromY, {}, [&] {
        // Half a point is a pixel at scale 2.
        overlaid = eventually([&] { return windowOfAt(ostrel.pid, *moved, 2); });
        screenshotIfAsked("PIVORA_E2E_SCALED_OVERLAY_SHOT");
    });
    EXPECT_TRUE(overlaid) << "no drop overlay over the settings window";
    EXPECT_TRUE(eventuallyLogged("MODEL left:Left=[] | left:Right=[▶PivoraTestClient]"));

    press("ctrl+w");
    ASSERT_TRUE(eventually([&] { return !activeSettingsWindow(ostrel); }));
    stop(ostrel);
    ostrel = OstrelE2ETest::launch(scaled);
    openSettings(ostrel, scene.settings, scene.frame);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually([&] {
        const std::optional<Rect> again = frameOfSettings(*scene.settings);
        return again && std::abs(again->x - moved->x) <= 2 && std::abs(again->width - moved->width) <= 2 &&
               std::abs(again->height - moved->height) <= 2;
    })) << "the saved frame did not reopen it as it was";
    EXPECT_TRUE(alive(ostrel));
}

// A flick onto the window: the first step reaches the server with the press, the release
// right behind the last step. The window pressed on is registered into the card under the
// release, though the pointer was over the settings window before the program could ask.
TEST_F(OstrelSettingsE2ETest, AWindowFlickedOntoItIsDroppedIntoTheSlotUnderThePointer) {
    Child ostrel = launch();
    DropScene scene;
    openDropScene(ostrel, scene);
    if (HasFatalFailure()) return;

    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    driver.moveTo(scene.flight.fromX, scene.flight.fromY);
    const int dx = scene.flight.dx;
    const int dy = scene.flight.dy;
    driver.flick({{dx / 2, dy / 2},
                  {dx / 6, dy / 6},
                  {dx / 6, dy / 6},
                  {dx - dx / 2 - 2 * (dx / 6), dy - dy / 2 - 2 * (dy / 6)}},
                 {}, true);
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via settings drop area: "));
    EXPECT_TRUE(eventuallyLogged("MODEL Left=[] | Right=[▶PivoraTestClient]"));
    EXPECT_EQ(startingWith(messages(), "DRAG REGISTER: not started").size(), 0u);
    EXPECT_TRUE(alive(ostrel));
}

// A row flicked from its card onto the list of unregistered windows and released at once:
// the release may reach the program before the list sees the drag come in. The row is
// unregistered all the same.
TEST_F(OstrelSettingsE2ETest, ARowFlickedOntoTheListOfUnregisteredWindowsIsUnregistered) {
    Child ostrel = launch();
    openActive("W1 140 100 500 400 title Draft 1");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via hotkey: "));
    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;

    const std::optional<Rect> row = eventuallyShown("slotRow", 0, 1);
    const std::optional<Rect> list = eventuallyShown("openWindowsSection", 0);
    ASSERT_TRUE(row && list) << readFile(widgetsFile());
    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    driver.moveTo(int(row->center().x), int(row->center().y));
    const int dx = int(list->center().x - row->center().x);
    const int dy = int(list->center().y - row->center().y);
    // The first step starts the drag; the release follows the last one at once, while the
    // program is busy: it comes to everything at once.
    ASSERT_EQ(::kill(ostrel.pid, SIGSTOP), 0);
    driver.flick({{0, 12}, {dx / 2, dy / 2}, {dx - dx / 2, dy - dy / 2 - 12}}, {}, false);
    ASSERT_EQ(::kill(ostrel.pid, SIGCONT), 0);
    EXPECT_TRUE(eventuallyLogged("SETTINGS ROW DRAG: Left → open window list (unregister only)"))
        << readFile(logFile());
    EXPECT_TRUE(eventuallyLogged("UNREGISTER Left: "));
    EXPECT_TRUE(alive(ostrel));
}

// X delivers a press for each modifier key on the way to ⌃⌥K; recording took them for keys
// and beeped at each.
TEST_F(OstrelSettingsE2ETest, AShortcutRecordedInTheWindowSwitchesItsSlotOnceItIsClosed) {
    presetDefaults({{"settingsHotkeysExpanded", true}});
    Child ostrel = launch();
    std::vector<Element> drafts;
    for (int n = 1; n <= 2; ++n) {
        drafts.push_back(openActive("W" + std::to_string(n) + " 100 100 500 400 title Draft " + std::to_string(n)));
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(n) + "] via hotkey: "));
    }
    ASSERT_TRUE(eventually([&] { return inFront(drafts[1], drafts[0]); }));

    std::optional<Element> settings;
    std::vector<Rect> recordButtons;
    openAtItsEnd(ostrel, settings, recordButtons);
    if (HasFatalFailure()) return;

    BellCounter bells;
    ASSERT_TRUE(bells.listening());
    const int rungBefore = bells.rung();
    startRecording(recordButtons[leftNextButton]);
    if (HasFatalFailure()) return;
    press("ctrl+alt+k");
    ASSERT_TRUE(eventuallyLogged("SETTINGS: hotkey SWITCH_LEFT = ⌃⌥K"));
    EXPECT_EQ(bells.rung(), rungBefore) << "recording beeped";

    press("ctrl+w");
    ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 1; })) << "the window stayed open";
    press("ctrl+alt+k");
    EXPECT_TRUE(eventuallyLogged("HOTKEY RECEIVED: SWITCH_LEFT"));
    EXPECT_TRUE(eventually([&] { return inFront(drafts[0], drafts[1]); })) << "the left slot did not switch";
    EXPECT_TRUE(alive(ostrel));
}

// A shortcut another program holds was told of in the log only: its row says so.
TEST_F(OstrelSettingsE2ETest, AShortcutAnotherProgramHoldsSaysSoOnItsRow) {
    // ⌃⌥3, the left slot's next window, held by another client.
    const std::unique_ptr<X11Desktop> other = holdElsewhere(20, HotKeyModifier::control | HotKeyModifier::option);
    if (HasFailure()) return;
    presetDefaults({{"settingsHotkeysExpanded", true}});
    Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("HOTKEY REGISTRATION: SWITCH_LEFT FAILED (held by another client)"));

    std::optional<Element> settings;
    std::vector<Rect> recordButtons;
    openAtItsEnd(ostrel, settings, recordButtons);
    if (HasFatalFailure()) return;
    const std::optional<Rect> refusal = eventuallyShown("refusalLabel", 0, 1);
    ASSERT_TRUE(refusal);
    const Rect& button = recordButtons[leftNextButton];
    EXPECT_TRUE(refusal->x > button.maxX() && refusal->center().y > button.y && refusal->center().y < button.maxY())
        << "not on the row of 左枠：次";
    screenshotIfAsked("PIVORA_E2E_REFUSED_SHORTCUT_SHOT");
    EXPECT_TRUE(alive(ostrel));
}

// A key another program holds, recorded in the window: the row says so where the user is;
// the display sections built anew for the changed settings do not scroll it away.
TEST_F(OstrelSettingsE2ETest, ARefusedRecordingKeepsItsRowInView) {
    // ⌃⌥9, held by another client.
    const std::unique_ptr<X11Desktop> other = holdElsewhere(25, HotKeyModifier::control | HotKeyModifier::option);
    if (HasFailure()) return;
    presetDefaults({{"settingsHotkeysExpanded", true}});
    Child ostrel = launch();

    std::optional<Element> settings;
    std::vector<Rect> recordButtons;
    openAtItsEnd(ostrel, settings, recordButtons);
    if (HasFatalFailure()) return;
    const Rect button = recordButtons[leftNextButton];
    startRecording(button);
    if (HasFatalFailure()) return;
    press("ctrl+alt+9");
    ASSERT_TRUE(eventuallyLogged("HOTKEY REGISTRATION: SWITCH_LEFT FAILED (held by another client)"));
    const std::optional<Rect> refusal = eventuallyShown("refusalLabel", 0, 1);
    ASSERT_TRUE(refusal) << "no refusal in view:\n" << readFile(widgetsFile());
    EXPECT_TRUE(refusal->center().y > button.y && refusal->center().y < button.maxY())
        << "not on the row of 左枠：次:\n"
        << readFile(widgetsFile());
    // The program's report has caught up with the refusal: the rows are where they were.
    const std::vector<Rect> after = widgetsShown("recordButton");
    ASSERT_EQ(after.size(), shortcutRowCount) << readFile(widgetsFile());
    EXPECT_NEAR(after[leftNextButton].center().y, button.center().y, 3) << "the row moved";
    screenshotIfAsked("PIVORA_E2E_RECORDED_REFUSAL_SHOT");
    EXPECT_TRUE(alive(ostrel));
}

// Shrunk as far as the window manager lets it, with a refusal shown: at a fixed 560 the rows
// were squeezed, クリア over the record buttons and the long key text cut, with nothing to
// scroll sideways. Each row's controls show side by side and whole.
TEST_F(OstrelSettingsE2ETest, AtItsLeastWidthARefusedShortcutRowShowsWhole) {
    // ⌃⇧Keypad 1, the left slot's next window, held by another client.
    const std::uint32_t controlShift = HotKeyModifier::control | HotKeyModifier::shift;
    const std::unique_ptr<X11Desktop> other = holdElsewhere(83, controlShift);
    if (HasFailure()) return;
    const HotKeyTable shortcuts{{HotKeyAction::leftNext, {83, controlShift, "⌃⇧Keypad 1"}}};
    presetDefaults({{"settingsHotkeysExpanded", true}, {"hotkeys", encodeHotKeyTable(shortcuts)}});
    Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("HOTKEY REGISTRATION: SWITCH_LEFT FAILED (held by another client)"));

    std::optional<Element> settings;
    std::vector<Rect> recordButtons;
    openAtItsEnd(ostrel, settings, recordButtons);
    if (HasFatalFailure()) return;
    const std::string window = std::to_string(settings->window);
    const std::optional<Rect> before = eventuallyShown("settingsWindow", 0, 1);
    ASSERT_TRUE(before);
    pointer("windowsize " + window + " 300 " + std::to_string(int(before->height)));
    std::optional<Rect> shrunk;
    int least = 0;
    ASSERT_TRUE(eventually([&] {
        const std::vector<Rect> shown = widgetsShown("settingsWindow");
        least = leastWidthOf(window);
        if (shown.size() == 1) shrunk = shown[0];
        return shrunk && least > 0 && int(shrunk->width) == least && shrunk->width < before->width;
    })) << "not at its least width "
        << least << ": " << (shrunk ? shrunk->width : 0.0);
    screenshotIfAsked("PIVORA_E2E_LEAST_WIDTH_SHOT");

    const std::vector<Rect> viewports = widgetsShown("qt_scrollarea_viewport");
    ASSERT_FALSE(viewports.empty());
    const Rect& viewport = viewports[0];  // the settings view's, first in the tree
    const std::vector<Rect> titles = widgetsShown("shortcutTitleLabel");
    const std::vector<Rect> records = widgetsShown("recordButton");
    const std::vector<Rect> clears = widgetsShown("clearButton");
    const std::vector<Rect> refusals = widgetsShown("refusalLabel");
    ASSERT_EQ(titles.size(), shortcutRowCount) << readFile(widgetsFile());
    ASSERT_EQ(records.size(), shortcutRowCount);
    ASSERT_EQ(clears.size(), shortcutRowCount);
    ASSERT_EQ(refusals.size(), 1u);
    for (std::size_t row = 0; row < shortcutRowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_LE(titles[row].maxX(), records[row].x);
        EXPECT_LE(records[row].maxX(), clears[row].x) << "クリア over the record button";
        EXPECT_LT(clears[row].maxX(), viewport.maxX()) << "cut at the right";
    }
    const Rect& refused = refusals[0];
    EXPECT_LE(clears[leftNextButton].maxX(), refused.x);
    EXPECT_NEAR(refused.center().y, records[leftNextButton].center().y, 3) << "not on the row of 左枠：次";
    EXPECT_LT(refused.maxX(), viewport.maxX()) << "the refusal is cut at the right:\n" << readFile(widgetsFile());
    EXPECT_TRUE(alive(ostrel));
}

// The recording grabs the keyboard: another window became active, but its keys went to the
// recording, which stored them and held them from every program. Once another window is
// active, a key typed there at once reaches it: the recording ended when the window manager
// named that window active, not a tenth of a second later when Qt saw its window left.
TEST_F(OstrelSettingsE2ETest, ARecordingEndsWhenTheWindowIsLeftBehind) {
    presetDefaults({{"settingsHotkeysExpanded", true}});
    Child ostrel = launch();
    const Element draft = openActive("W1 20 600 400 300 title Draft");

    std::optional<Element> settings;
    std::vector<Rect> recordButtons;
    openAtItsEnd(ostrel, settings, recordButtons);
    if (HasFatalFailure()) return;

    struct Case {
        const char* name;
        std::string leave;  // xdotool's command
        bool typeAtOnce;    // as soon as the other window is active, else once the shortcuts are back
    };
    const std::vector<Case> cases{
        {"another window activated", "windowactivate --sync " + std::to_string(draft.window), true},
        {"the window minimised", "windowminimize --sync " + std::to_string(settings->window), false},
    };
    int typed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointer("windowactivate --sync " + std::to_string(settings->window));
        ASSERT_TRUE(eventually([&] { return activeSettingsWindow(ostrel).has_value(); }));
        const std::size_t before = messages().size();
        const auto since = [&](const std::string& prefix) {
            return std::ranges::count_if(withoutFirst(messages(), before),
                                         [&](const std::string& m) { return m.starts_with(prefix); });
        };
        pointer("mousemove " + at(recordButtons[leftPrevButton].center()) + " click 1");
        ASSERT_TRUE(eventually([&] { return since("HOTKEY: suspended while recording a shortcut") == 1; }))
            << "no recording";

        pointer(c.leave);
        ASSERT_TRUE(eventually([&] { return activeWindow() == draft; })) << "the other window is not active";
        // The shortcuts come back once the recording has ended and let the keyboard go.
        if (!c.typeAtOnce) {
            ASSERT_TRUE(eventually([&] { return since("HOTKEY REGISTRATION: MONITOR_PREV ") == 1; }))
                << "the recording goes on";
        }
        // X keycode 39 is S.
        press("ctrl+s");
        ++typed;
        EXPECT_TRUE(eventually([&] { return client_.send("keys W1 39") == "ok " + std::to_string(typed); }))
            << "the active window lacks S";
        EXPECT_TRUE(eventually([&] { return since("HOTKEY REGISTRATION: REGISTER_LEFT ") == 1; }))
            << "the shortcuts were not registered once";
        EXPECT_EQ(since("SETTINGS: hotkey "), 0) << "a shortcut was stored";
    }
    EXPECT_TRUE(alive(ostrel));
}

// Resting on the chip re-renders the window inside the drag's own event loop, where Qt
// deletes widgets at once: the card that owned the drag took it along, and the drop did
// nothing. The view, scrolled a step down, stays where it was as the other display shows.
TEST_F(OstrelSettingsE2ETest, ARowRestedOnAnotherDisplaysChipLandsOnThatDisplaysCard) {
    splitIntoTwoDisplays();
    presetDefaults({{"settingsHotkeysExpanded", true}});
    Child ostrel = launch();
    const Element editor = openActive("Editor 100 100 400 300 title Editor");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER left:Left [1] via hotkey: "));

    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;
    const std::optional<Rect> top = eventuallyShown("layoutPicker", 0);
    ASSERT_TRUE(top);
    pointer("mousemove " + at(top->center()) + " click 5");
    std::optional<Rect> scrolled;
    ASSERT_TRUE(eventually([&] {
        const std::vector<Rect> shown = widgetsShown("layoutPicker");
        if (shown.size() == 1) scrolled = shown[0];
        return scrolled && scrolled->y < top->y;
    })) << "the wheel did not scroll the window";

    // The row, the second display's chip, and the left card's list, where the other display's
    // view shows its own left card's.
    const std::optional<Rect> row = eventuallyShown("slotRow", 0, 1);
    const std::optional<Rect> chip = eventuallyShown("monitorChip", 1, 2);
    const std::optional<Rect> list = eventuallyShown("slotCardList", 0);
    ASSERT_TRUE(row && chip && list);
    const Point from = row->center();
    const Point onChip = chip->center();
    const Point into = list->center();
    pointer("mousemove " + at(from) + " mousedown 1");
    glide(int(from.x), int(from.y), int(onChip.x), int(onChip.y));
    const bool switched = eventuallyLogged("SETTINGS: monitor = display-right");
    // The second display's left card has no row.
    const bool shownAnew = eventually([&] { return widgetsShown("slotRow").empty(); });
    const std::vector<Rect> picker = widgetsShown("layoutPicker");
    glide(int(onChip.x), int(onChip.y), int(into.x), int(into.y));
    pointer("sleep 0.2 mouseup 1");
    ASSERT_TRUE(switched) << "resting on the chip did not show the second display";
    ASSERT_TRUE(shownAnew) << readFile(widgetsFile());
    ASSERT_EQ(picker.size(), 1u);
    EXPECT_EQ(picker[0].y, scrolled->y) << "the view scrolled away from where the user was";
    EXPECT_TRUE(eventuallyLogged("SETTINGS ROW DRAG: left:Left → right:Left (append)"));
    EXPECT_TRUE(eventually([&] { return frameOf(editor) && frameOf(editor)->x >= 960; }))
        << "the window did not move to the second display";
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora
