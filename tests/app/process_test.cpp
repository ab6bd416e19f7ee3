// The process-level pieces of the program: reading the launch environment, the one-instance
// lock, SIGTERM and SIGINT as calls on the main thread, and the tests' widget geometry report.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QTest>
#include <QWidget>

#include "app/launch_environment.h"
#include "app/signal_notifier.h"
#include "app/single_instance.h"
#include "app/widget_geometry_report.h"
#include "support/qt_test_application.h"
#include "support/scoped_environment.h"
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

TEST(LaunchEnvironmentTest, ReadsTheDisplayAndTheSessionType) {
    struct Row {
        std::map<std::string, std::string> variables;
        std::string display;
        bool wayland;
    };
    const Row rows[] = {
        {{{"DISPLAY", ":0"}}, ":0", false},
        {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}, ":1", true},
        {{{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "wayland"}}, ":1", true},
        {{{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", ""}}, ":1", false},
        {{}, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.variables));
        const LaunchEnvironment environment = environmentOf(row.variables);
        EXPECT_EQ(environment.displayName, row.display);
        EXPECT_EQ(environment.wayland, row.wayland);
    }
}

class SingleInstanceFolderTest : public ::testing::Test {
protected:
    const TempFolder temp;
    const fs::path folder = temp.path();
};

// The lock guards the user's files: any spelling of any display finds the one running.
TEST_F(SingleInstanceFolderTest, ASecondInstanceOfTheSameFilesIsRefusedAndToldTheFirstsDisplay) {
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    const fs::path file = SingleInstance::lockPathFor(folder / "a" / "defaults.json");
    {
        const SingleInstance first(file, ":5");
        ASSERT_EQ(first.outcome(), SingleInstance::Outcome::acquired) << first.error();
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        for (const char* display : {":5", "unix:5", ":6"}) {
            const SingleInstance second(file, display);
            EXPECT_EQ(second.outcome(), SingleInstance::Outcome::alreadyRunning) << display;
            EXPECT_EQ(second.runningDisplay(), ":5") << display;
        }
        // Other files, another user's or another configuration's: another instance.
        const SingleInstance other(SingleInstance::lockPathFor(folder / "b" / "defaults.json"), ":5");
        EXPECT_EQ(other.outcome(), SingleInstance::Outcome::acquired);
    }
    // The file stays; its lock went with the first instance, and the next one names its own
    // display.
    const SingleInstance next(file, "localhost:10.0");
    ASSERT_EQ(next.outcome(), SingleInstance::Outcome::acquired);
    EXPECT_EQ(SingleInstance(file, ":5").runningDisplay(), "localhost:10.0");
}

TEST_F(SingleInstanceFolderTest, AFolderThatCannotHoldTheLockSaysWhy) {
    const SingleInstance instance(SingleInstance::lockPathFor(folder / "missing" / "defaults.json"), ":0");
    EXPECT_EQ(instance.outcome(), SingleInstance::Outcome::unavailable);
    EXPECT_NE(instance.error().find("cannot open"), std::string::npos) << instance.error();
    EXPECT_EQ(instance.runningDisplay(), "");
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

TEST(WidgetGeometryReportTest, AnEmptyVariableMeansNoReport) {
    testApplication();
    const TempFolder folder;
    {
        const ScopedEnvironment variable(WidgetGeometryReport::variable, std::nullopt);
        EXPECT_EQ(WidgetGeometryReport::fromEnvironment(), nullptr);
    }
    {
        const ScopedEnvironment variable(WidgetGeometryReport::variable, "");
        EXPECT_EQ(WidgetGeometryReport::fromEnvironment(), nullptr);
    }
    const ScopedEnvironment variable(WidgetGeometryReport::variable, (folder.path() / "report").string());
    EXPECT_NE(WidgetGeometryReport::fromEnvironment(), nullptr);
}

// Whatever waits at the partial file's name, a link to another file included, is replaced,
// not written through.
TEST(WidgetGeometryReportTest, ThePartialFileIsMadeAnewNotFollowed) {
    testApplication();
    const TempFolder folder;
    const fs::path report = folder.path() / "report";
    const fs::path elsewhere = folder.path() / "elsewhere";
    writeFile(elsewhere, "keep");
    fs::create_symlink(elsewhere, report.string() + ".partial");
    QWidget widget;
    widget.setObjectName("reportedWidget");
    widget.setGeometry(10, 20, 30, 40);
    widget.show();
    const WidgetGeometryReport written(report);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(report).find("reportedWidget ") != std::string::npos; }, waitMs));
    EXPECT_EQ(readFile(elsewhere), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(report.string() + ".partial")));
}

}  // namespace
}  // namespace pivora
