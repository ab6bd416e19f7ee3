// The display configuration on the simulated desktop: which changes of the displays and
// the display settings it logs, when it registers the shortcuts again and realigns, the
// temporary main display, and stepping and flashing the keyboard-target display.
#include "input/display_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "persistence/saved_registrations_json.h"
#include "settings/settings_store.h"
#include "support/desktop_fixture.h"

namespace pivora {
namespace {

// The desktop's displays, and a change of them right after the next reading: the window
// manager writing the work area while the configuration reads.
class DisplaysChangingOnce final : public Displays {
public:
    explicit DisplaysChangingOnce(Displays& displays) : displays_(displays) {}
    // The facts are copied before the hook runs, so the caller gets the state from before the
    // change and the next reading is the first to show the new one.
    std::vector<DisplayFacts> connectedDisplays() override {
        std::vector<DisplayFacts> facts = displays_.connectedDisplays();
        // The exchange empties the member before the hook is called, so one assignment gives
        // exactly one change, even if the hook itself causes another reading.
        if (afterNextReading) std::exchange(afterNextReading, nullptr)();
        return facts;
    }
    // Empty means that no change is pending and readings pass straight through.
    std::function<void()> afterNextReading;

private:
    Displays& displays_;
};

// Builds the configuration with callbacks that record into plain members, so a case can count
// registrations, realignments and flashes without a real interface.
class DisplayConfigurationTest : public DesktopFixture {
protected:
    // The store on `document` and the configuration, wired to each other as the delegate
    // wires them.
    DisplayConfiguration& configuration(const nlohmann::json& document = nlohmann::json::object()) {
        // Both objects are built at the first call, and later calls ignore `document`. A case that
        // needs saved settings must therefore pass them in its first call.
        if (!configuration_) {
            // The store comes first because the configuration's services are given `*settings_`.
            settings_.emplace(defaults(document), log, registry);
            configuration_.emplace(DisplayConfiguration::Services{
                .displays = displays,
                .registry = registry,
                .settings = *settings_,
                .listing = {.monitors = [this] { return listed; },
                            .setMonitors = [this](std::vector<MonitorInfo> monitors) { listed = std::move(monitors); },
                            .setTemporaryMain =
                                [this](std::optional<std::string> id) { temporaryMain = std::move(id); }},
                .log = log,
                .registerHotKeys = [this] { ++registrations; },
                .layoutChanged = [this](const SlotFrames& frames) { realigns.push_back(frames); },
                .flash =
                    [this](const std::string& id, const Rect& frame) {
                        flashes.push_back({id, frame});
                    },
            });
            // These hooks dereference `configuration_`, so they are set once it exists. Through
            // them a change made on the store reaches the configuration without the case calling
            // it.
            settings_->onDisplaysChanged = [this] { configuration_->displaySettingsChanged(); };
            settings_->onKeyboardTargetChosen = [this] { configuration_->flashKeyboardTarget(); };
        }
        return *configuration_;
    }

    // Valid only after configuration() has run once; before that the optional is empty.
    SettingsStore& settings() { return *settings_; }

    // Returns a copy of the listed entry. An unknown id fails the test but still yields a default
    // MonitorInfo, so the caller runs on.
    MonitorInfo monitor(const std::string& id) {
        for (const MonitorInfo& m : listed) {
            if (m.id == id) return m;
        }
        ADD_FAILURE() << id << " is not listed";
        return {};
    }

    // Beta starts at x = 1920, Alpha's right edge, so the two lie side by side without a gap.
    void twoDisplays() {
        desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true), display("Beta", 2, 1920, 1920, 1080, false)});
    }

    // Stands between the configuration and the desktop. It is declared before `configuration_` and
    // so is destroyed after it.
    DisplaysChangingOnce displays{desktop.displays()};
    // Both ends of the listing callbacks: setMonitors writes it and monitors reads it back, so it
    // carries the list from one refresh to the next.
    std::vector<MonitorInfo> listed;
    std::optional<std::string> temporaryMain;
    int registrations = 0;
    std::vector<SlotFrames> realigns;
    std::vector<std::pair<std::string, Rect>> flashes;

private:
    // Declared before `configuration_`, because members are destroyed in reverse order and the
    // configuration must go before the store it was given.
    std::optional<SettingsStore> settings_;
    std::optional<DisplayConfiguration> configuration_;
};

TEST_F(DisplayConfigurationTest, TheFirstConfigurationLogsEachSignatureOnceAndNeitherRegistersNorRealigns) {
    DisplayConfiguration& displays = configuration();
    const std::vector<MonitorInfo> monitors = displays.connected();
    displays.adoptConnectedMonitors(monitors);
    // Counted after the adoption, so that whatever adopting logs stays out of the comparison.
    const std::size_t before = messages().size();
    displays.configureDisplays(monitors, false);
    EXPECT_EQ(
        messagesAfter(before),
        (std::vector<std::string>{
            "MONITOR ORDER: 1=Alpha (connected ON displays: main first, then connection order)",
            "HOTKEY TARGET: Alpha (leftRight)",
            R"x(DISPLAYS: active=["Alpha"] settings=Alpha slots=["Left(0,0 960x1080)", "Right(960,0 960x1080)"])x",
        }));

    const std::size_t afterFirst = messages().size();
    // The same monitors with the flag now true: nothing they describe has changed, so no line is
    // repeated and no callback fires.
    displays.configureDisplays(monitors, true);
    EXPECT_EQ(messagesAfter(afterFirst), std::vector<std::string>{});
    EXPECT_EQ(registrations, 0);
    EXPECT_TRUE(realigns.empty());
}

TEST_F(DisplayConfigurationTest, ANewDisplayListIsAdoptedListedAndLoggedOnce) {
    // Beta is 1080 wide and 1920 high, which is what makes its log entry say portrait.
    desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true), display("Beta", 2, 1920, 1080, 1920, false)});
    configuration().refreshMonitors();
    EXPECT_EQ(count("MONITORS: [1] Alpha 1920×1080pt 1920×1080px main displayID=1 uuid=display-Alpha | "
                    "[2] Beta 1080×1920pt 1080×1920px portrait displayID=2 uuid=display-Beta"),
              1u);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(settings().knownMonitors(), (std::set<std::string>{"display-Alpha", "display-Beta"}));
    EXPECT_EQ(settings().enabledMonitors(), (std::set<std::string>{"display-Alpha", "display-Beta"}));

    // The desktop is the same at the second refresh, so silence here shows that the list is
    // compared with the previous one before it is logged.
    const std::size_t before = messages().size();
    configuration().refreshMonitors();
    EXPECT_EQ(messagesAfter(before), std::vector<std::string>{});
    EXPECT_TRUE(realigns.empty());
}

TEST_F(DisplayConfigurationTest, ALayoutOfAnotherDisplayRealignsWithoutRegisteringTheShortcutsAgain) {
    twoDisplays();
    configuration().refreshMonitors();
    // The store's onDisplaysChanged hook carries this to the configuration; no refresh follows.
    settings().setLayout(LayoutPreset::grid2x2, monitor("display-Beta"));
    EXPECT_EQ(registrations, 0);
    ASSERT_EQ(realigns.size(), 1u);
    // Slots count from 0, so slot 3 is the fourth cell of the grid. The two-slot left and right
    // layout has no such key, which proves the frames were rebuilt.
    EXPECT_TRUE((realigns[0].has({"display-Beta", SlotID{3}})));
    // One line from the first refresh and one from the new layout.
    EXPECT_EQ(count("DISPLAYS: active="), 2u);
}

TEST_F(DisplayConfigurationTest, ANewLayoutOfTheKeyboardTargetRegistersTheShortcutsAgain) {
    twoDisplays();
    configuration().refreshMonitors();
    // Alpha is the keyboard target although none was chosen, as the HOTKEY TARGET line below
    // confirms. That is the difference from the case before, where the layout belonged to Beta.
    settings().setLayout(LayoutPreset::grid2x2, monitor("display-Alpha"));
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(count("HOTKEY TARGET: Alpha (grid2x2)"), 1u);
    EXPECT_EQ(realigns.size(), 1u);
}

TEST_F(DisplayConfigurationTest, MovingADisplayRebuildsTheSlotFramesAndRealigns) {
    twoDisplays();
    configuration().refreshMonitors();
    DisplayFacts moved = display("Beta", 2, 1920, 1920, 1080, false);
    // Frame and work area move down together, so the display changes its place but not its size or
    // its margins.
    moved.frame.y = moved.workArea.y = 200;
    desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true), moved});
    configuration().refreshMonitors();

    EXPECT_EQ(count("DISPLAY GEOMETRY: changed → rebuilding slot frames [1:(0,0 1920x1080)/(0,0 1920x1080),"
                    "2:(1920,200 1920x1080)/(1920,200 1920x1080)]"),
              1u);
    // Still the one line of the first refresh: a move alone does not log the monitor list again.
    EXPECT_EQ(count("MONITORS: [1]"), 1u);
    ASSERT_EQ(realigns.size(), 1u);
    // Slot 0 is the left half of the moved display: 1920 / 2 = 960 wide, starting at y = 200.
    EXPECT_EQ((realigns[0][SlotKey{"display-Beta", SlotID{0}}]), (Rect{1920, 200, 960, 1080}));
}

TEST_F(DisplayConfigurationTest, AWorkAreaWrittenWhileTheDisplaysAreReadIsTakenAtTheNextRefresh) {
    twoDisplays();
    DisplayFacts underPanel = display("Beta", 2, 1920, 1920, 1080, false);
    // A panel 24 points high at the top leaves 1080 - 24 = 1056 points.
    underPanel.workArea = {1920, 24, 1920, 1056};
    // Runs inside the first refresh below, so the captured `underPanel` is still alive. That
    // refresh gets the full work area, and the desktop changes behind it.
    displays.afterNextReading = [&] { desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true), underPanel}); };
    configuration().refreshMonitors();
    // Without this second refresh the list would keep the outdated area, as the first reading was
    // taken before the change.
    configuration().refreshMonitors();

    EXPECT_EQ(monitor("display-Beta").visibleFrame, underPanel.workArea);
    EXPECT_EQ(count("DISPLAY GEOMETRY: changed → rebuilding slot frames [1:(0,0 1920x1080)/(0,0 1920x1080),"
                    "2:(1920,0 1920x1080)/(1920,24 1920x1056)]"),
              1u);
}

TEST_F(DisplayConfigurationTest, WithNoEnabledDisplayConnectedTheMainDisplayStandsInForTheTimeBeing) {
    // The one enabled display is not connected. Alpha is listed as known, so it counts as switched
    // off and not as a new display to enable.
    configuration({{"enabledMonitors", {"display-gone"}}, {"knownMonitors", {"display-Alpha", "display-gone"}}})
        .refreshMonitors();
    EXPECT_EQ(temporaryMain, std::optional<std::string>("display-Alpha"));
    EXPECT_EQ(count(R"x(DISPLAYS: active=["Alpha"] (no ON display connected → main used temporarily, not saved) )x"
                    "settings=Alpha slots="),
              1u);
}

TEST_F(DisplayConfigurationTest, AChangeOfTheMainDisplayIsLogged) {
    twoDisplays();
    configuration().refreshMonitors();
    // The frames stay as they were and just the main flag changes sides.
    desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, false), display("Beta", 2, 1920, 1920, 1080, true)});
    configuration().refreshMonitors();
    EXPECT_EQ(count("DISPLAY: main display changed Alpha → Beta; registrations, layouts and ON/OFF unchanged"), 1u);
}

TEST_F(DisplayConfigurationTest, SteppingTheKeyboardTargetWrapsAndFlashesTheChosenDisplay) {
    desktop.setDisplays({display("Alpha", 1, 0, 1000, 800, true), display("Beta", 2, 1000, 1000, 800, false),
                         display("Gamma", 3, 2000, 1000, 800, false)});
    configuration().refreshMonitors();
    struct Row {
        const char* from;
        bool forward;
        const char* to;
        const char* line;
    };
    // The first two rows cross the ends of the list, from last to first and from first to last.
    // The third is an ordinary step to the neighbour.
    const Row rows[] = {
        {"display-Gamma", true, "display-Alpha", "KEYBOARD TARGET: WHEEL next → Alpha"},
        {"display-Alpha", false, "display-Gamma", "KEYBOARD TARGET: WHEEL prev → Gamma"},
        {"display-Alpha", true, "display-Beta", "KEYBOARD TARGET: WHEEL next → Beta"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Sets the starting point afresh, so no row depends on where the one before ended. The
        // count is taken afterwards to leave out anything this choice logs.
        settings().chooseKeyboardTarget(row.from);
        const std::size_t before = messages().size();
        configuration().stepKeyboardTarget(row.forward, "WHEEL");
        const std::vector<std::string> logged = messagesAfter(before);
        ASSERT_FALSE(logged.empty());
        // Compares the first line alone, because a step also logs the flash that follows it.
        EXPECT_EQ(logged.front(), row.line);
        EXPECT_EQ(registry.state().keyboardID, row.to);
        ASSERT_FALSE(flashes.empty());
        EXPECT_EQ(flashes.back().first, row.to);
    }
    EXPECT_EQ(flashes.back().second, (Rect{1000, 0, 1000, 800}));
    // Beta is reached in the last row alone, so a count of one shows that a step does not flash
    // its display twice.
    EXPECT_EQ(count("MONITOR FLASH: Beta (1000,0 1000x800)"), 1u);
}

TEST_F(DisplayConfigurationTest, AKeyboardTargetThatIsNoLongerConnectedIsNotFlashed) {
    twoDisplays();
    configuration().refreshMonitors();
    settings().chooseKeyboardTarget("display-Beta");
    // Drops the flash that choosing Beta may have caused, so the check below sees just the direct
    // call.
    flashes.clear();
    // No refresh follows, so the list still holds Beta and the flash has to find out from the
    // current displays that it is gone.
    desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true)});
    const std::size_t before = messages().size();
    configuration().flashKeyboardTarget();
    EXPECT_TRUE(flashes.empty());
    EXPECT_EQ(messagesAfter(before), std::vector<std::string>{});
}

TEST_F(DisplayConfigurationTest, FlashingAgainRepeatsNoDisplayWarning) {
    DisplayFacts uncovered = display("Alpha", 1, 0, 1920, 1080, true);
    // An empty work area is what triggers the warning counted below.
    uncovered.workArea = {};
    desktop.setDisplays({uncovered});
    configuration().refreshMonitors();
    configuration().flashKeyboardTarget();
    configuration().flashKeyboardTarget();
    EXPECT_EQ(count("MONITOR FLASH: Alpha"), 2u);
    // One refresh and two flashes yield a single warning, while each flash still logs its own
    // line.
    EXPECT_EQ(count("DISPLAYS: display-Alpha has an empty work area"), 1u);
}

TEST_F(DisplayConfigurationTest, TheSavedRegistrationsNameTheirDisplaysUnlessUnreadable) {
    SavedRegistrations saved;
    // Neither display is on the desktop, so the names can come from nowhere but the saved
    // document.
    saved.slots = {{.display = "display-A", .slot = SlotID{0}, .current = 0, .windows = {{.bundleID = "x", .pid = 1}}},
                   {.display = "display-B", .slot = SlotID{1}, .current = 0, .windows = {{.bundleID = "y", .pid = 2}}}};
    const std::optional<std::string> document = encodeSavedRegistrations(saved);
    // Stops the case here if encoding failed, as the optional is dereferenced next.
    ASSERT_TRUE(document);
    EXPECT_EQ(configuration({{"registrations", *document}}).savedRegistrationDisplays(),
              (std::vector<std::string>{"display-A", "display-B"}));
}

TEST_F(DisplayConfigurationTest, UnreadableSavedRegistrationsNameNoDisplay) {
    // The setting is a string, but its text is not valid JSON. The result is an empty list, not an
    // error.
    EXPECT_EQ(configuration({{"registrations", "{not json"}}).savedRegistrationDisplays(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pivora
