// The real program at the end of a session: the X server goes at about the moment an
// application's windows do, as at a logout. The program ends by itself, in order, and the
// saved registrations still hold every window.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "openbox_process.h"
#include "ostrel_fixture.h"
#include "own_x_server.h"

namespace pivora {
namespace {

// The parameter spreads the moment the server goes over the program's handling of the
// application's end: each run kills it that many milliseconds later.
class OstrelSessionEndE2ETest : protected OwnXServer, public OstrelE2ETest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        OstrelE2ETest::SetUp();
    }

    static std::vector<std::uint32_t> savedNumbers(const SavedRegistrations& saved) {
        std::vector<std::uint32_t> numbers;
        for (const SavedSlot& slot : saved.slots)
            for (const SavedWindow& window : slot.windows) numbers.push_back(window.windowID);
        return numbers;
    }
};

TEST_P(OstrelSessionEndE2ETest, TheServerGoingWithAnApplicationEndsTheProgramInOrderAndKeepsItsWindowsSaved) {
    OpenboxProcess manager;
    ASSERT_TRUE(manager.start(server.display(), stateFolder_));
    Child ostrel = launch();
    TestClientProcess ending;
    ASSERT_NE(ending.pid(), 0);
    const Element alpha = openAndRegister("Alpha 100 100 400 300 title Alpha", Side::left, 1);
    const Element beta = registerActive(open(ending, "Beta 100 100 400 300 title Beta"), Side::left, 2);
    const Element gamma = registerActive(open(ending, "Gamma 500 300 400 300 title Gamma"), Side::right, 1);
    const std::vector<std::uint32_t> all{alpha.window, beta.window, gamma.window};
    ASSERT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) { return savedNumbers(saved) == all; }))
        << readFile(defaultsFile());

    ASSERT_EQ(::kill(ending.pid(), SIGKILL), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    ASSERT_EQ(::kill(server.pid(), SIGTERM), 0);

    const Exit exit = waitFor(ostrel);
    ASSERT_TRUE(exit.exited) << "still running after the X server went";
    EXPECT_EQ(exit.signal, 0) << "ended by a signal\n" << readFile(logFile());
    EXPECT_TRUE(exit.status == 0 || exit.status == 1) << exit.status;
    EXPECT_TRUE(eventuallyLogged("QUIT: done"));
    // The application's windows are kept as recently gone: a logout leaves the layout whole.
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) { return savedNumbers(saved) == all; }))
        << readFile(defaultsFile());
}

INSTANTIATE_TEST_SUITE_P(Moments, OstrelSessionEndE2ETest,
                         ::testing::Values(0, 1, 2, 4, 7, 10, 15, 25, 40, 60, 100, 250));

}  // namespace
}  // namespace pivora
