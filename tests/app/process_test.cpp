// The process-level pieces of the program: reading the launch environment, the one-instance
// lock, and SIGTERM and SIGINT as calls on the main thread.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QTest>

#include "app/launch_environment.h"
#include "app/signal_notifier.h"
#include "app/single_instance.h"
#include "support/qt_test_application.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

namespace fs = std::filesystem;

constexpr int waitMs = 10000;  // a bound for a loaded machine, not an expected duration

LaunchEnvironment environmentOf(const std::map<std::string, std::string>& variables) {
    return LaunchEnvironment::read([&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

TEST(LaunchEnvironmentTest, ReadsTheDisplayTheSessionTypeAndTheRuntimeFolder) {
    struct Row {
        std::map<std::string, std::string> variables;
        std::string display;
        bool wayland;
        std::optional<fs::path> runtime;
    };
    const Row rows[] = {
        {{{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, ":0", false, "/run/user/1000"},
        {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}, ":1", true, std::nullopt},
        {{{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "wayland"}}, ":1", true, std::nullopt},
        {{{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", ""}}, ":1", false, std::nullopt},
        // The base directory rules ignore a relative folder.
        {{{"XDG_RUNTIME_DIR", "run/user"}}, "", false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.variables));
        const LaunchEnvironment environment = environmentOf(row.variables);
        EXPECT_EQ(environment.displayName, row.display);
        EXPECT_EQ(environment.wayland, row.wayland);
        EXPECT_EQ(environment.runtimeFolder, row.runtime);
    }
}

TEST(SingleInstanceTest, TheLockFileIsNamedAfterTheDisplayWithoutItsScreen) {
    const std::pair<const char*, const char*> rows[] = {
        {":0", "ostrel-display-0.lock"},
        {":0.1", "ostrel-display-0.lock"},
        {"localhost:10.0", "ostrel-display-localhost-10.lock"},
        {"host.example:2", "ostrel-display-host.example-2.lock"},
        {"/tmp/.X11-unix/X0", "ostrel-display-_tmp_.X11-unix_X0.lock"},
    };
    for (const auto& [display, file] : rows) {
        EXPECT_EQ(SingleInstance::lockPath("/run/user/7", display), fs::path("/run/user/7") / file) << display;
    }
}

class SingleInstanceFolderTest : public ::testing::Test {
protected:
    const TempFolder temp;
    const fs::path folder = temp.path();
};

TEST_F(SingleInstanceFolderTest, ASecondInstanceIsRefusedUntilTheFirstEnds) {
    const fs::path file = SingleInstance::lockPath(folder, ":5");
    {
        const SingleInstance first(file);
        ASSERT_EQ(first.outcome(), SingleInstance::Outcome::acquired) << first.error();
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        const SingleInstance second(file);
        EXPECT_EQ(second.outcome(), SingleInstance::Outcome::alreadyRunning);
        EXPECT_EQ(SingleInstance(SingleInstance::lockPath(folder, ":6")).outcome(), SingleInstance::Outcome::acquired);
    }
    // The file stays; its lock went with the first instance.
    EXPECT_EQ(SingleInstance(file).outcome(), SingleInstance::Outcome::acquired);
}

TEST_F(SingleInstanceFolderTest, AFolderThatCannotHoldTheLockSaysWhy) {
    const SingleInstance instance(SingleInstance::lockPath(folder / "missing", ":0"));
    EXPECT_EQ(instance.outcome(), SingleInstance::Outcome::unavailable);
    EXPECT_NE(instance.error().find("cannot open"), std::string::npos) << instance.error();
}

TEST(SignalNotifierTest, TerminationSignalsArriveOnTheMainThreadInOrder) {
    testApplication();
    std::vector<int> received;
    {
        const SignalNotifier notifier([&](int signal) { received.push_back(signal); });
        ASSERT_TRUE(notifier.active());
        std::raise(SIGTERM);
        std::raise(SIGINT);
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, waitMs));
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
    EXPECT_STREQ(SignalNotifier::name(SIGTERM), "SIGTERM");
    EXPECT_STREQ(SignalNotifier::name(SIGINT), "SIGINT");
    // Afterwards both have their default action again.
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace pivora
