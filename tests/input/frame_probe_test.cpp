// The frame a drag's release is judged by.
#include "input/frame_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace pivora {
namespace {

// A manager that has carried out one more of the drag's moves by each round trip, up to the
// last: as xfwm4 and Mutter answer a round trip on a busy machine while the window still trails.
class TrailingManagerList : public WindowList {
public:
    explicit TrailingManagerList(std::vector<Rect> frames) : frames_(std::move(frames)) {}

    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption) override {
        WindowInfo info;
        info.number = number;
        info.bounds = frames_[shown_];
        return std::vector{info};
    }
    bool awaitManager() override {
        ++roundTrips;
        if (shown_ + 1 < frames_.size()) ++shown_;
        return answers;
    }

    static constexpr std::int64_t number = 7;
    bool answers = true;
    int roundTrips = 0;

private:
    std::vector<Rect> frames_;
    std::size_t shown_ = 0;
};

TEST(ReleasedFrameTest, IsTheFrameOnceTheManagerHasCaughtUp) {
    const std::vector<Rect> moves = {
        {700, 300, 410, 334}, {560, 328, 410, 334}, {300, 380, 410, 334}, {200, 400, 410, 334}};
    TrailingManagerList list(moves);
    EXPECT_EQ(releasedFrame(list, TrailingManagerList::number, std::nullopt), moves.back());
}

TEST(ReleasedFrameTest, AStillFrameCostsOneRoundTripMore) {
    TrailingManagerList list({{200, 400, 410, 334}});
    EXPECT_EQ(releasedFrame(list, TrailingManagerList::number, std::nullopt), (Rect{200, 400, 410, 334}));
    EXPECT_EQ(list.roundTrips, 2);
}

TEST(ReleasedFrameTest, AManagerThatDoesNotAnswerLeavesTheFrameAsItIs) {
    TrailingManagerList list({{700, 300, 410, 334}, {560, 328, 410, 334}});
    list.answers = false;
    EXPECT_EQ(releasedFrame(list, TrailingManagerList::number, std::nullopt), (Rect{560, 328, 410, 334}));
    EXPECT_EQ(list.roundTrips, 2);
}

}  // namespace
}  // namespace pivora
