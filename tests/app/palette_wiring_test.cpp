// The shell's palette and status menu hooks on the simulated desktop: the palette's tiles follow
// the active displays and the keyboard target, a tile picks the target, a drag stores the
// strip's place, its menu hides it, and the status menu turns it on and off.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>

#include "app/app_delegate.h"
#include "desktop/sim/sim_own_windows.h"
#include "settings/settings_keys.h"
#include "shell_fixture.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

class PaletteWiringTest : public ShellFixture {
protected:
    static void SetUpTestSuite() { testApplication(); }

    PaletteWiringTest() {
        desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true), display("Beta", 2, 1920, 1080, 1920, false)});
    }

    AppDelegate& started(const nlohmann::json& document = nlohmann::json::object()) {
        defaults(document);
        delegate_ = AppDelegate::create(delegateServices(desktop));
        delegate_->applicationDidFinishLaunching();
        mainQueue.drain();
        return *delegate_;
    }

    void chooseInMenu(const std::string& title) {
        QMenu& menu = delegate_->statusItem()->menu();
        Q_EMIT menu.aboutToShow();
        for (QAction* action : menu.actions()) {
            if (action->text().toStdString() == title) return action->trigger();
        }
        ADD_FAILURE() << "no menu item " << title;
    }

    ~PaletteWiringTest() override {
        mainQueue.drain();
        delegate_.reset();
    }

    std::shared_ptr<AppDelegate> delegate_;
};

TEST_F(PaletteWiringTest, AStoredShownModeShowsOneTilePerActiveDisplayWithTheTargetSelected) {
    DisplayPalette& palette = started({{"monitorPaletteMode", "shown"}}).palette();
    EXPECT_TRUE(palette.isVisible());
    ASSERT_EQ(palette.items().size(), 2u);
    EXPECT_EQ(palette.items()[0].number, 1);
    EXPECT_EQ(palette.items()[0].name, "Alpha");
    EXPECT_EQ(palette.items()[1].size, (Size{1080, 1920}));
    EXPECT_EQ(palette.selected(), palette.items()[0].id);
    // Marked for every desktop, no taskbar and no pager before it was first mapped.
    EXPECT_EQ(static_cast<SimOwnWindows&>(desktop.ownWindows()).onEveryDesktop,
              std::vector<std::uint32_t>{static_cast<std::uint32_t>(palette.winId())});
}

// Qt's available geometry leaves a panel out only with a single screen; the main display's
// visible frame always does.
TEST_F(PaletteWiringTest, WithoutASavedPlaceTheStripGoesInsideTheMainDisplaysVisibleFrame) {
    DisplayFacts alpha = display("Alpha", 1, 0, 1920, 1080, true);
    alpha.workArea = {0, 24, 1920, 1056};  // under a top panel
    DisplayFacts beta = display("Beta", 2, 1920, 1080, 1920, false);
    beta.workArea = {1920, 24, 1080, 1896};
    desktop.setDisplays({alpha, beta});
    const DisplayPalette& palette = started({{"monitorPaletteMode", "shown"}}).palette();
    EXPECT_EQ(palette.pos(), QPoint(1920 - 226 - 16, 24 + 16));
}

// A strip placed before the panel came stayed over it, and one placed for two displays kept
// that place once they were one again.
TEST_F(PaletteWiringTest, TheDefaultPlaceFollowsTheVisibleFramesAndTheUsersPlaceStays) {
    struct Case {
        const char* name;
        const char* saved;  // stored before the start
        QPoint before, after;
    };
    const Case cases[] = {
        {"no saved place", nullptr, {1920 - 226 - 16, 16}, {1920 - 226 - 16, 24 + 16}},
        {"a saved place", "{300, 200}", {300, 200}, {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true), display("Beta", 2, 1920, 1080, 1920, false)});
        defaults({{"monitorPaletteMode", "shown"}});
        if (c.saved) defaults().setString(SettingsKey::monitorPaletteOrigin, c.saved);
        AppDelegate& delegate = started();
        EXPECT_EQ(delegate.palette().pos(), c.before);

        DisplayFacts alpha = display("Alpha", 1, 0, 1920, 1080, true);
        alpha.workArea = {0, 24, 1920, 1056};  // a top panel came
        desktop.setDisplays({alpha, display("Beta", 2, 1920, 1080, 1920, false)});
        delegate.screenParametersChanged();
        EXPECT_EQ(delegate.palette().pos(), c.after);
        mainQueue.drain();
        delegate_.reset();
    }
}

TEST_F(PaletteWiringTest, ATilePicksTheKeyboardTargetAndTheSelectionFollows) {
    DisplayPalette& palette = started({{"monitorPaletteMode", "shown"}}).palette();
    const std::string beta = palette.items()[1].id;
    palette.onSelect(beta);
    mainQueue.drain();
    EXPECT_EQ(count("KEYBOARD TARGET: PALETTE → Beta"), 1u);
    EXPECT_EQ(count("SETTINGS: keyboard target = " + beta), 1u);
    EXPECT_EQ(palette.selected(), beta);
}

TEST_F(PaletteWiringTest, ADragStoresTheStripsTopLeftCornerAsPointText) {
    AppDelegate& delegate = started({{"monitorPaletteMode", "shown"}});
    delegate.palette().onMoved({412.7, 96});
    EXPECT_EQ(defaults().getString(SettingsKey::monitorPaletteOrigin), "{412.7, 96}");
    EXPECT_EQ(count("MONITOR PALETTE: moved to (412,96)"), 1u);
    EXPECT_EQ(delegate.settings().paletteOrigin(), (Point{412.7, 96}));
}

TEST_F(PaletteWiringTest, ThePalettesHideAndTheStatusMenuTurnItOffAndOn) {
    AppDelegate& delegate = started({{"monitorPaletteMode", "shown"}});
    delegate.palette().onHide();
    EXPECT_FALSE(delegate.palette().isVisible());
    EXPECT_EQ(delegate.settings().paletteMode(), PaletteMode::hidden);
    EXPECT_EQ(defaults().getString(SettingsKey::monitorPaletteMode), "hidden");
    EXPECT_EQ(count("MONITOR PALETTE: menu → hide"), 1u);

    chooseInMenu("モニター選択パレットを表示");
    EXPECT_TRUE(delegate.palette().isVisible());
    EXPECT_EQ(count("MENU: monitor palette → shown"), 1u);
    chooseInMenu("モニター選択パレットを表示");
    EXPECT_FALSE(delegate.palette().isVisible());
    EXPECT_EQ(count("MENU: monitor palette → hidden"), 1u);
}

}  // namespace
}  // namespace pivora
