// Shortcut actions: their numbers and the titles and rows of the settings shortcut grid.
#include "settings/hot_key_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivora {
namespace {

using A = HotKeyAction;
using L = LayoutPreset;

TEST(HotKeyActionTest, NumbersRunFromOneToTwelveInDeclarationOrder) {
    EXPECT_FALSE(A::fromRawValue(0));
    EXPECT_FALSE(A::fromRawValue(13));
    EXPECT_EQ(A::fromRawValue(7), A::slot3Next);
    ASSERT_EQ(A::allCases().size(), 12u);
    for (int raw = 1; raw <= 12; ++raw) {
        EXPECT_EQ(A::allCases()[raw - 1].rawValue(), raw);
        EXPECT_EQ(A::fromRawValue(raw), A::allCases()[raw - 1]);
    }
}

TEST(HotKeyActionTest, GridTitlesNameTheSlotAfterTheLayout) {
    struct Case {
        A action;
        L preset;
        std::string title;
    };
    const std::vector<Case> cases{
        {A::leftNext, L::leftRight, "左枠：次"},
        {A::slot3Next, L::leftRight, "スロット3：次"},
        {A::slot3Prev, L::threeColumns, "右枠：前"},
        {A::rightNext, L::fullScreen, "スロット2：次"},
        {A::leftPrev, L::fullScreen, "全画面枠：前"},
        {A::slot4Next, L::grid2x2, "右下枠：次"},
        {A::rightPrev, L::topBottom, "下枠：前"},
        {A::registerLeft, L::fullScreen, "前面ウインドウを全画面へ登録"},
        {A::registerRight, L::fullScreen, "前面ウインドウをスロット2へ登録"},
        {A::registerRight, L::threeRows, "前面ウインドウを中へ登録"},
        {A::monitorNext, L::grid2x2, "操作対象モニター切替：次へ"},
        {A::monitorPrev, L::fullScreen, "操作対象モニター切替：前へ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action.logName()) + " in " + std::string(c.preset.rawValue()));
        EXPECT_EQ(c.action.title(c.preset), c.title);
    }
}

TEST(HotKeyActionTest, GridRowsPairEachSlotBackwardFirstThenTheDisplaySteps) {
    EXPECT_EQ(A::settingsActions(L::fullScreen),
              (std::vector<A>{A::leftPrev, A::leftNext, A::monitorNext, A::monitorPrev}));
    EXPECT_EQ(A::settingsActions(L::leftRight),
              (std::vector<A>{A::leftPrev, A::leftNext, A::rightPrev, A::rightNext, A::monitorNext, A::monitorPrev}));
    EXPECT_EQ(A::settingsActions(L::grid2x2),
              (std::vector<A>{A::leftPrev, A::leftNext, A::rightPrev, A::rightNext, A::slot3Prev, A::slot3Next,
                              A::slot4Prev, A::slot4Next, A::monitorNext, A::monitorPrev}));
}

}  // namespace
}  // namespace pivora
