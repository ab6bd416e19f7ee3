// The power-off notice through the program's own wiring: logind's PrepareForShutdown(true) on
// a private bus reaches the desktop's workspace, the delegate's handler there pauses saving, and
// logind's delay is let go once, after the pause has begun.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QTest>

#include "app/app_delegate.h"
#include "app/power_off_watch.h"
#include "shell_fixture.h"
#include "support/fake_logind.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

constexpr int waitMs = 10000;  // a bound for a loaded machine, not an expected duration

class PowerOffRoadTest : public ShellFixture {
protected:
    static void SetUpTestSuite() { testApplication(); }

    ~PowerOffRoadTest() override {
        powerOff.reset();
        logind.reset();
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(logindName);
        mainQueue.drain();
        delegate.reset();
    }

    const QString clientName = uniqueConnectionName("client");
    const QString logindName = uniqueConnectionName("logind");
    PrivateBus bus;
    std::unique_ptr<FakeLogind> logind;
    std::shared_ptr<AppDelegate> delegate;
    std::unique_ptr<LogindPowerOff> powerOff;
};

TEST_F(PowerOffRoadTest, ANoticeFromLogindPausesSavingThenLetsTheShutdownGoOnce) {
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    logind = std::make_unique<FakeLogind>(bus.connect(logindName));
    delegate = AppDelegate::create(delegateServices(desktop));
    delegate->applicationDidFinishLaunching();
    powerOff = watchPowerOff(log, bus.connect(clientName), desktop.workspace());
    ASSERT_TRUE(QTest::qWaitFor([&] { return logind->inhibits().size() == 1 && logind->held(0); }, waitMs));

    logind->prepareForShutdown(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logind->held(0); }, waitMs)) << "the shutdown was held back for good";
    const std::vector<std::string> lines = messages();
    const auto paused =
        std::ranges::find(lines, "REGISTRATIONS: power off requested — saving paused for 300s (saved layout kept)");
    const auto released = std::ranges::find(lines, "POWER OFF: shutdown delay released");
    ASSERT_NE(paused, lines.end()) << "saving was not paused";
    EXPECT_LT(paused, released) << "let go before saving was paused";
    EXPECT_EQ(std::ranges::count(lines, "POWER OFF: shutdown delay released"), 1);
}

}  // namespace
}  // namespace pivora
