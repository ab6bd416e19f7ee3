// The real program on an X server of the test's own while the window manager comes and goes:
// started before any manager (as from autostart at login), its saved registrations wait for
// one untouched and come back once it runs; a manager that is replaced, or killed and started
// again, is followed from the moment the new one has taken the windows.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "openbox_process.h"
#include "ostrel_fixture.h"
#include "own_x_server.h"

namespace pivora {
namespace {

class OstrelWindowManagerE2ETest : private OwnXServer, public OstrelE2ETest {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        OstrelE2ETest::SetUp();
    }

    bool startManager(OpenboxProcess& manager, bool replace = false) {
        return manager.start(server.display(), stateFolder_, replace);
    }

    // Alpha and Beta registered into the left slot, Delta into the right, and saved.
    void registerTheScene() {
        for (const std::string name : {"Alpha", "Beta"})
            left_.push_back(openAndRegister(name + " 100 100 400 300 title " + name, Side::left, left_.size() + 1));
        right_ = openAndRegister("Delta 500 300 400 300 title Delta", Side::right, 1);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
            return saved.slots.size() == 2 && windowNumbers(saved.slots[0]).size() == 2 &&
                   windowNumbers(saved.slots[1]).size() == 1;
        })) << readFile(defaultsFile());
    }

    // The stored "registrations" text, or nothing.
    std::optional<std::string> storedRegistrations() const {
        const nlohmann::json defaults = nlohmann::json::parse(readFile(defaultsFile()), nullptr, false);
        if (!defaults.is_object() || !defaults.contains("registrations") || !defaults["registrations"].is_string())
            return std::nullopt;
        return defaults["registrations"].get<std::string>();
    }

    std::vector<Element> left_;
    Element right_;
};

TEST_F(OstrelWindowManagerE2ETest, StartedBeforeTheWindowManagerItRestoresOnceOneRuns) {
    std::string saved;
    {
        OpenboxProcess manager;
        ASSERT_TRUE(startManager(manager));
        Child ostrel = launch();
        ASSERT_NO_FATAL_FAILURE(registerTheScene());
        ASSERT_NO_FATAL_FAILURE(stop(ostrel));
        saved = storedRegistrations().value_or("");
        manager.stop(SIGTERM);
    }
    // The windows stay open, unmanaged, while the program starts without a manager.
    const std::size_t before = messages().size();
    const Child ostrel = start(stateFolder_ / "ostrel.out");
    ASSERT_TRUE(eventuallyLogged("LAUNCH PivoraPoC "));
    // Reads the stored document every 50 ms until `done` and `span` more have passed, or
    // until it fails `holds`.
    const auto sampled = [&](const std::function<bool(const std::optional<std::string>&)>& holds,
                             const std::function<bool()>& done, std::chrono::milliseconds span) {
        const auto deadline = std::chrono::steady_clock::now() + effectDeadline;
        std::optional<std::chrono::steady_clock::time_point> end;
        while (!end || std::chrono::steady_clock::now() < *end) {
            if (!holds(storedRegistrations())) return false;
            if (!end && (done() || std::chrono::steady_clock::now() > deadline))
                end = std::chrono::steady_clock::now() + span;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    };
    const auto unchanged = [&](const std::optional<std::string>& stored) { return stored == saved; };
    EXPECT_TRUE(sampled(
        unchanged, [] { return true; }, std::chrono::seconds(3)))
        << "rewritten before a manager ran:\n"
        << readFile(defaultsFile());
    EXPECT_TRUE(startingWith(withoutFirst(messages(), before), "RESTORE CANDIDATES: ").empty());

    OpenboxProcess manager;
    ASSERT_TRUE(startManager(manager));
    // Saved again after the restore, with the same windows in the same slots.
    const auto theScene = [&](const std::optional<std::string>& stored) {
        const std::optional<SavedRegistrations> document =
            stored ? decodeSavedRegistrations(*stored) : std::optional<SavedRegistrations>();
        return document && document->slots.size() == 2 &&
               windowNumbers(document->slots[0]) == std::vector<std::uint32_t>{left_[0].window, left_[1].window} &&
               windowNumbers(document->slots[1]) == std::vector<std::uint32_t>{right_.window};
    };
    const std::string restored = "RESTORE: 3 restored, 0 kept for later, 0 dropped";
    EXPECT_TRUE(sampled(
        theScene, [&] { return !startingWith(withoutFirst(messages(), before), restored).empty(); },
        std::chrono::seconds(2)))
        << readFile(defaultsFile());
    const std::vector<std::string> lines = withoutFirst(messages(), before);
    EXPECT_EQ(startingWith(lines, "RESTORE: 3 restored").size(), 1u);
    EXPECT_TRUE(startingWith(lines, "RESTORE CANDIDATES: ").empty());
    EXPECT_FALSE(startingWith(lines, "LAUNCH OPEN WINDOW: app=").empty()) << "no launch diagnostics";

    // On their slots, and switched: the left slot shows Alpha again.
    EXPECT_TRUE(eventually([&] {
        const auto frame = frameOf(left_[0]);
        const auto beside = frameOf(right_);
        return frame && frameOf(left_[1]) == frame && beside && beside->x == frame->x + frame->width;
    })) << "the windows are not on their slots";
    const std::string result = switchLeft();
    EXPECT_NE(result.find(": PASS"), std::string::npos) << result << "\n" << readFile(logFile());
    EXPECT_TRUE(eventually([&] { return inFront(left_[0], left_[1]); }));
    EXPECT_TRUE(alive(ostrel));
}

// How the first manager makes way for the second.
struct Handover {
    const char* name;
    int signal;  // ends the first manager, and the second starts a second later; 0: replaced
};

void PrintTo(const Handover& handover, std::ostream* out) { *out << handover.name; }

class OstrelHandoverE2ETest : public OstrelWindowManagerE2ETest, public ::testing::WithParamInterface<Handover> {};

// The new manager has taken every window when its start-up is over; the first switch asked
// for then works, and so does the save after it. A manager started again after its
// forerunner ended often gets the very check window number the forerunner had.
TEST_P(OstrelHandoverE2ETest, TheNewWindowManagerIsFollowedOnceItHasTakenTheWindows) {
    OpenboxProcess first;
    ASSERT_TRUE(startManager(first));
    const Child ostrel = launch();
    ASSERT_NO_FATAL_FAILURE(registerTheScene());

    OpenboxProcess second;
    if (GetParam().signal == 0) {
        ASSERT_TRUE(startManager(second, true));
        first.reap();
    } else {
        first.stop(GetParam().signal);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(startManager(second));
    }
    const std::size_t arrived = messages().size();
    const std::string result = switchLeft();
    EXPECT_NE(result.find(": PASS"), std::string::npos) << result << "\n" << readFile(logFile());
    EXPECT_TRUE(eventually([&] { return inFront(left_[0], left_[1]); }));
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 2 && saved.slots[0].current == 0;
    })) << readFile(defaultsFile())
        << readFile(logFile());
    EXPECT_TRUE(startingWith(withoutFirst(messages(), arrived), "SAVE: window list unavailable").empty())
        << readFile(logFile());
    EXPECT_TRUE(alive(ostrel));
}

INSTANTIATE_TEST_SUITE_P(Handovers, OstrelHandoverE2ETest,
                         ::testing::Values(Handover{"replaced", 0}, Handover{"killed", SIGKILL},
                                           Handover{"exited", SIGTERM}),
                         [](const ::testing::TestParamInfo<Handover>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pivora
