// The power-off notice against a small logind on a private message bus: the delay it hands
// out is one end of a pipe, so the test sees when the program lets go of it.
#include "app/logind_power_off.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include "support/log_capture.h"
#include "support/log_lines.h"
#include "support/qt_test_application.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

constexpr int waitMs = 10000;  // a bound for a loaded machine, not an expected duration

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");

// A message bus of the test's own, its socket in a fresh folder.
class PrivateBus {
public:
    PrivateBus() {
        daemon_.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QString::fromStdString("--address=unix:dir=" + folder_.path().string()),
             QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (daemon_.waitForReadyRead(waitMs)) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(waitMs);
    }

    // Empty when the daemon did not start.
    const QString& address() const { return address_; }

    // A connection of its own, named `name`, so that a test can be client and service at once.
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    TempFolder folder_;
    QProcess daemon_;
    QString address_;
};

// logind's Manager as far as the program uses it. Each delay it grants is the write end of a
// pipe whose read end it keeps. Qt may call it on its D-Bus thread.
class FakeLogind final : public QDBusVirtualObject {
public:
    explicit FakeLogind(QDBusConnection bus) : bus_(std::move(bus)) {
        bus_.registerVirtualObject(logindPath, this);
        bus_.registerService(logindService);
    }
    ~FakeLogind() override {
        bus_.unregisterService(logindService);
        bus_.unregisterObject(logindPath);
        for (const int readEnd : readEnds_) ::close(readEnd);
    }

    // Answers Inhibit with an error from now on.
    void refuse() {
        std::lock_guard lock(mutex_);
        refusing_ = true;
    }

    void prepareForShutdown(bool starting) {
        QDBusMessage signal =
            QDBusMessage::createSignal(logindPath, logindManager, QStringLiteral("PrepareForShutdown"));
        signal << starting;
        bus_.send(signal);
    }

    // The arguments of each Inhibit call, in order.
    std::vector<QStringList> inhibits() const {
        std::lock_guard lock(mutex_);
        return inhibits_;
    }

    // Whether the delay granted `index`-th is still open somewhere.
    bool held(std::size_t index) const {
        std::lock_guard lock(mutex_);
        pollfd end{readEnds_.at(index), POLLIN, 0};
        return ::poll(&end, 1, 0) == 0;  // the last write end closed: POLLHUP
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != logindManager || message.member() != QStringLiteral("Inhibit")) return false;
        std::lock_guard lock(mutex_);
        QStringList arguments;
        for (const QVariant& argument : message.arguments()) arguments << argument.toString();
        inhibits_.push_back(arguments);
        if (refusing_) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                     QStringLiteral("Permission denied")));
            return true;
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        readEnds_.push_back(ends[0]);
        const QDBusUnixFileDescriptor delay(ends[1]);  // a copy; ours goes at once
        ::close(ends[1]);
        connection.send(message.createReply(QVariant::fromValue(delay)));
        return true;
    }

private:
    QDBusConnection bus_;
    mutable std::mutex mutex_;
    bool refusing_ = false;
    std::vector<QStringList> inhibits_;
    std::vector<int> readEnds_;
};

QString uniqueName(const char* prefix) {
    static int count = 0;
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++count);
}

class LogindPowerOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApplication();
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    }
    void TearDown() override {
        powerOff.reset();
        logind.reset();
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(logindName);
    }

    // Starts the power-off watch on `connection`, recording each `done` it hands out.
    void start(QDBusConnection connection) {
        powerOff = std::make_unique<LogindPowerOff>(logs.log(), std::move(connection));
        powerOff->onPowerOff = [this](std::function<void()> done) { dones.push_back(std::move(done)); };
        powerOff->start();
    }
    void startWithLogind() {
        logind = std::make_unique<FakeLogind>(bus.connect(logindName));
        start(bus.connect(clientName));
    }

    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, waitMs); }
    bool delaysGranted(std::size_t count) {
        return waitFor([&] { return logind->inhibits().size() == count && logind->held(count - 1); });
    }
    std::vector<std::string> powerOffLines() { return startingWith(logs.messages(), "POWER OFF: "); }

    // Each test its own connection names: a name stays taken until its last user is gone.
    const QString clientName = uniqueName("client");
    const QString logindName = uniqueName("logind");
    PrivateBus bus;
    LogCapture logs;
    std::unique_ptr<FakeLogind> logind;
    std::unique_ptr<LogindPowerOff> powerOff;
    std::vector<std::function<void()>> dones;
};

TEST_F(LogindPowerOffTest, HoldsTheShutdownBackUntilDoneAndAgainAfterACancel) {
    startWithLogind();
    ASSERT_TRUE(delaysGranted(1));
    const QStringList inhibit = logind->inhibits().front();
    ASSERT_EQ(inhibit.size(), 4);
    EXPECT_EQ(inhibit[0], "shutdown");
    EXPECT_EQ(inhibit[1], "Ostrel");
    EXPECT_EQ(inhibit[3], "delay");

    logind->prepareForShutdown(true);
    ASSERT_TRUE(waitFor([&] { return dones.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(logind->held(0)) << "let go before the work was done";

    // The work finishes on another thread, and says so twice.
    std::thread([done = dones.front()] {
        done();
        done();
    }).join();
    EXPECT_TRUE(waitFor([&] { return !logind->held(0); }));

    logind->prepareForShutdown(false);
    EXPECT_TRUE(delaysGranted(2));
    const std::vector<std::string> lines{"POWER OFF: shutdown delay taken", "POWER OFF: shutdown delay released",
                                         "POWER OFF: shutdown delay taken"};
    EXPECT_TRUE(waitFor([&] { return powerOffLines() == lines; })) << testing::PrintToString(powerOffLines());
}

TEST_F(LogindPowerOffTest, ADoneFromBeforeACancelLeavesTheNextShutdownHeldBack) {
    startWithLogind();
    ASSERT_TRUE(delaysGranted(1));
    logind->prepareForShutdown(true);
    // Cancelled while the work still runs, then a second shutdown: the delay still held is
    // kept for it, and no second one is taken.
    logind->prepareForShutdown(false);
    logind->prepareForShutdown(true);
    ASSERT_TRUE(waitFor([&] { return dones.size() == 2; }));
    EXPECT_EQ(logind->inhibits().size(), 1u);

    dones.front()();
    QCoreApplication::processEvents();
    EXPECT_TRUE(logind->held(0)) << "the first shutdown's done let the second one go";
    dones.back()();
    EXPECT_TRUE(waitFor([&] { return !logind->held(0); }));
}

TEST_F(LogindPowerOffTest, WithoutAHandlerTheShutdownGoesOnAtOnce) {
    startWithLogind();
    ASSERT_TRUE(delaysGranted(1));
    powerOff->onPowerOff = nullptr;
    logind->prepareForShutdown(true);
    EXPECT_TRUE(waitFor([&] { return !logind->held(0); }));
}

TEST_F(LogindPowerOffTest, ARefusedDelayIsSaidOnceAndTheNoticeStillArrives) {
    logind = std::make_unique<FakeLogind>(bus.connect(logindName));
    logind->refuse();
    start(bus.connect(clientName));
    ASSERT_TRUE(waitFor([&] { return !powerOffLines().empty(); }));
    EXPECT_EQ(powerOffLines(),
              std::vector<std::string>{"POWER OFF: logind refused the shutdown delay — the "
                                       "shutdown will not wait for saving to pause (Permission denied)"});
    logind->prepareForShutdown(true);
    ASSERT_TRUE(waitFor([&] { return dones.size() == 1; }));
    dones.front()();
    QCoreApplication::processEvents();
    EXPECT_EQ(powerOffLines().size(), 1u);
}

// Where no logind answers, one line says so and the program goes on without it.
class LogindUnreachableTest : public LogindPowerOffTest,
                              public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(LogindUnreachableTest, OneLineSaysSo) {
    const bool busRuns = GetParam().second;
    start(busRuns ? bus.connect(clientName)
                  : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), clientName));
    ASSERT_TRUE(waitFor([&] { return !powerOffLines().empty(); }));
    QCoreApplication::processEvents();
    const std::vector<std::string> lines = powerOffLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().starts_with("POWER OFF: logind not reachable — saving is not paused at shutdown ("))
        << lines.front();
}

INSTANTIATE_TEST_SUITE_P(Buses, LogindUnreachableTest,
                         ::testing::Values(std::pair("NoBus", false), std::pair("NoLogindOnTheBus", true)),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace pivora
