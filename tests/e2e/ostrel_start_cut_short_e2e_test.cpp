// The real program started on an X server that goes away moments later, as a login that ends
// at once or a server that crashes: wherever its start was, it ends by itself with status 1,
// by no signal and without hanging, and the next start, on another server, runs.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "ostrel_fixture.h"
#include "own_x_server.h"
#include "support/bare_x_server.h"

namespace pivora {
namespace {

// The parameter is how many milliseconds after the program's start the server is killed.
class OstrelStartCutShortE2ETest : protected OwnXServer,
                                   public OstrelE2ETest,
                                   public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        OstrelE2ETest::SetUp();
    }
};

TEST_P(OstrelStartCutShortE2ETest, TheServerGoingDuringTheStartEndsItCleanlyAndTheNextStartRuns) {
    Child ostrel = start(stateFolder_ / "ostrel.out");
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    ASSERT_EQ(::kill(server.pid(), SIGKILL), 0);

    const Exit exit = waitFor(ostrel);
    ASSERT_TRUE(exit.exited) << "still running after the X server went\n" << readFile(logFile());
    EXPECT_EQ(exit.signal, 0) << "ended by a signal\n" << readFile(stateFolder_ / "ostrel.out") << readFile(logFile());
    EXPECT_EQ(exit.status, 1) << readFile(stateFolder_ / "ostrel.out");

    // The single-instance lock went with it.
    const BareXServer next;
    ASSERT_FALSE(next.display().empty()) << "Xvfb did not start";
    Child again = launch({{"DISPLAY", next.display()}});
    EXPECT_TRUE(alive(again)) << readFile(stateFolder_ / "ostrel.out");
    ASSERT_NO_FATAL_FAILURE(stop(again));
}

INSTANTIATE_TEST_SUITE_P(Moments, OstrelStartCutShortE2ETest,
                         ::testing::Values(0, 10, 20, 35, 55, 80, 120, 180, 260, 400));

}  // namespace
}  // namespace pivora
