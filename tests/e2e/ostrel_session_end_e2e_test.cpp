// The real program at the end of a session: the X server goes at about the moment an
// application's windows do, as at a logout, or right after a change. The program ends by
// itself, in order, and the saved registrations hold every window and the last change.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

// The parameter is the signal that ends the X server: SIGTERM as a logout does, SIGKILL as a
// crash of the server does.
class OstrelLogoutE2ETest : protected OwnXServer, public OstrelE2ETest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        OstrelE2ETest::SetUp();
        ASSERT_TRUE(manager_.start(server.display(), stateFolder_));
    }

    // Ends the server at once and waits for the program to end by itself.
    void endServer(Child& ostrel) {
        ASSERT_EQ(::kill(server.pid(), GetParam()), 0);
        const Exit exit = waitFor(ostrel);
        ASSERT_TRUE(exit.exited) << "still running after the X server went";
        EXPECT_EQ(exit.signal, 0) << "ended by a signal\n" << readFile(logFile());
        EXPECT_EQ(exit.status, 1);
        EXPECT_TRUE(eventuallyLogged("QUIT: done"));
    }

    // The saved left slot once it holds `numbers`, whatever the order; nothing otherwise.
    std::optional<SavedSlot> savedLeftSlot(std::vector<std::uint32_t> numbers) {
        std::ranges::sort(numbers);
        std::optional<SavedSlot> left;
        eventuallySaved([&](const SavedRegistrations& saved) {
            if (saved.slots.size() != 1) return false;
            std::vector<std::uint32_t> held = windowNumbers(saved.slots[0]);
            std::ranges::sort(held);
            if (held != numbers) return false;
            left = saved.slots[0];
            return true;
        });
        return left;
    }

private:
    OpenboxProcess manager_;
};

// The save at a lost connection used to find no window list and write nothing: a window
// registered, or a switch made, less than a second before a logout was lost.
TEST_P(OstrelLogoutE2ETest, ARegistrationAndASwitchRightBeforeTheServerGoesAreSaved) {
    Child ostrel = launch();
    const Element alpha = openAndRegister("Alpha 100 100 400 300 title Alpha", Side::left, 1);
    ASSERT_TRUE(savedLeftSlot({alpha.window}));
    const Element beta = openAndRegister("Beta 100 100 400 300 title Beta", Side::left, 2);
    // Beta is shown once registered; the switch shows Alpha again.
    ASSERT_NE(switchLeft(), "no switch result");
    ASSERT_NO_FATAL_FAILURE(endServer(ostrel));

    const std::optional<SavedSlot> left = savedLeftSlot({alpha.window, beta.window});
    ASSERT_TRUE(left) << readFile(defaultsFile()) << readFile(logFile());
    ASSERT_GE(left->current, 0);
    EXPECT_EQ(left->windows.at(static_cast<std::size_t>(left->current)).windowID, alpha.window)
        << readFile(defaultsFile());
}

// An older copy renamed over the file used to stay until the next change when the session
// ended: the quit's save, which writes over it, did not write at a lost connection.
TEST_P(OstrelLogoutE2ETest, AnOlderCopyPutInPlaceBeforeTheServerGoesIsWrittenOver) {
    Child ostrel = launch();
    const Element alpha = openAndRegister("Alpha 100 100 400 300 title Alpha", Side::left, 1);
    ASSERT_TRUE(savedLeftSlot({alpha.window}));
    const std::string older = readFile(defaultsFile());
    const Element beta = openAndRegister("Beta 100 100 400 300 title Beta", Side::left, 2);
    ASSERT_TRUE(savedLeftSlot({alpha.window, beta.window}));

    const Path copy = defaultsFile().string() + ".old";
    std::ofstream(copy) << older;
    std::filesystem::rename(copy, defaultsFile());
    ASSERT_NO_FATAL_FAILURE(endServer(ostrel));
    EXPECT_TRUE(savedLeftSlot({alpha.window, beta.window})) << readFile(defaultsFile());
}

INSTANTIATE_TEST_SUITE_P(ServerSignals, OstrelLogoutE2ETest, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Kill");
                         });

}  // namespace
}  // namespace pivora
