// The real program ended by SIGTERM right after a window dropped with the register key was
// registered: it ends in order, and, built with the sanitizers (-DPIVORA_SANITIZE=ON), its
// output holds no report of theirs.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ostrel_fixture.h"
#include "pointer_driver.h"

namespace pivora {
namespace {

constexpr xcb_keycode_t superKey = 133;  // Super_L: Command

// The parameter: milliseconds between the registration's log line and the signal.
class OstrelQuitAfterDropE2ETest : public OstrelE2ETest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        OstrelE2ETest::SetUp();
        // The register key the pinned rc.xml lets through: Command+Shift (Super+Shift).
        presetDefaults({{"dragKey", "commandShift"}});
        ASSERT_TRUE(pointer.connected());
    }

    PointerDriver pointer;
};

TEST_P(OstrelQuitAfterDropE2ETest, EndsInOrderWithoutASanitizerReport) {
    Child ostrel = launch();
    const Element draft = openActive("draft 700 300 400 300 title Draft");
    const Rect frame = *frameOf(draft);
    pointer.moveTo(int(frame.x + frame.width / 2), int(frame.y + 10));
    pointer.dragBy(-500, 100, {superKey, PointerDriver::shiftKey});
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via drag+commandShift: ")) << readFile(logFile());
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));

    const std::string output = readFile(stateFolder_ / "ostrel.out");
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_EQ(output.find(report), std::string::npos) << output;
    EXPECT_TRUE(eventuallyLogged("QUIT: done"));
}

INSTANTIATE_TEST_SUITE_P(Moments, OstrelQuitAfterDropE2ETest, ::testing::Values(0, 30, 150));

}  // namespace
}  // namespace pivora
