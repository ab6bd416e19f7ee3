// Displays as the system sees them, built from what the display server reports.
#include "display/monitor_info.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/log_capture.h"
#include "support/log_lines.h"

namespace pivora {
namespace {

// Feeds made-up display facts through MonitorInfo::connected() and checks the monitors and log
// lines that come out. There are two ways in: list() does a single reading with a new log and new
// DisplayWarnings, so nothing counts as already written, while expectWrittenPerReading() keeps one
// DisplayWarnings over several readings to show when a line is written again. Tests start from
// plainDisplay() and change just the facts they are about, so an unexpected log line points at
// those changes.
class FakeDisplays : public Displays {
public:
    explicit FakeDisplays(std::vector<DisplayFacts> facts = {}) : facts(std::move(facts)) {}
    // Returns a copy of whatever facts holds at the moment of the call, so a test changes the next
    // reading by assigning to facts.
    std::vector<DisplayFacts> connectedDisplays() override { return facts; }

    std::vector<DisplayFacts> facts;
};

// A 1920×1080 display at the origin with a 30-pixel panel on top, no EDID and no names.
DisplayFacts plainDisplay() {
    DisplayFacts f;
    f.number = 77;
    f.frame = {0, 0, 1920, 1080};
    // The panel's 30 pixels come off the top: y starts at 30 and the height is 1080 - 30 = 1050.
    f.workArea = {0, 30, 1920, 1050};
    f.pixelSize = {1920, 1080};
    return f;
}

// Works on its own copy, so one base display can serve for several variants. It sets a serial in
// every case; a test that needs an unknown serial must reset edidSerial afterwards.
DisplayFacts withEdid(DisplayFacts f, std::uint16_t vendor, std::uint16_t model, std::uint32_t serial) {
    f.edidVendor = vendor;
    f.edidModel = model;
    f.edidSerial = serial;
    return f;
}

struct Listed {
    std::vector<MonitorInfo> monitors;
    std::vector<std::string> logLines;
};

Listed list(std::vector<DisplayFacts> facts) {
    FakeDisplays displays(std::move(facts));
    LogCapture capture;
    // Declared after capture because it writes to capture's log, so it's also destroyed first.
    DisplayWarnings warnings(capture.log());
    Listed listed;
    listed.monitors = MonitorInfo::connected(displays, warnings);
    // Read after connected(), which is what writes the lines. The result is a copy and outlives
    // the log's temporary folder.
    listed.logLines = capture.messages();
    return listed;
}

// One reading of the displays after another, and the lines each writes.
struct ReadingStep {
    const char* name;
    std::vector<DisplayFacts> facts;
    std::vector<std::string> written;
};

void expectWrittenPerReading(const std::vector<ReadingStep>& steps) {
    FakeDisplays displays;
    LogCapture capture;
    // One object for all steps: it carries what was already written from one reading to the next.
    // A new one per step would write every lasting warning again.
    DisplayWarnings warnings(capture.log());
    std::size_t seen = 0;
    for (const ReadingStep& step : steps) {
        SCOPED_TRACE(step.name);
        displays.facts = step.facts;
        MonitorInfo::connected(displays, warnings);
        const std::vector<std::string> messages = capture.messages();
        // messages() returns the log from the start, so the lines seen in earlier steps are
        // dropped before comparing.
        EXPECT_EQ(withoutFirst(messages, seen), step.written);
        // Takes the real total, not the expected number of lines, so one failing step doesn't
        // shift the comparison in the steps after it.
        seen = messages.size();
    }
}

struct IdentityRow {
    const char* name;
    DisplayFacts facts;
    std::string expectedID;
    std::string expectedName;
    std::size_t expectedLogLines;
};

// The identifier comes from the EDID when it has a serial, then from the monitor name, then the
// output name, and last from the position in the list. The shown name is chosen separately: a
// monitor name that differs from the output name beats the product name, which is why userNamed
// expects "left" and full expects "DELL U2720Q".
TEST(MonitorInfoTest, IdentifierAndNameFromWhatTheDisplayReports) {
    DisplayFacts full = withEdid(plainDisplay(), 4268, 41136, 16843009);
    full.productName = "DELL U2720Q";
    full.monitorName = "DP-1";
    full.outputName = "DP-1";

    DisplayFacts noSerial = withEdid(plainDisplay(), 4268, 41136, 0);
    // An absent serial is not the same as serial 0: without one the identifier falls back to the
    // monitor name, while serialZero below keeps its EDID identifier.
    noSerial.edidSerial.reset();
    noSerial.monitorName = "DP-2";
    noSerial.outputName = "DP-2";

    DisplayFacts userNamed = withEdid(plainDisplay(), 4268, 41136, 0);
    userNamed.edidSerial.reset();
    userNamed.productName = "DELL U2720Q";
    userNamed.monitorName = "left";
    userNamed.outputName = "HDMI-1";

    DisplayFacts outputOnly = plainDisplay();
    outputOnly.outputName = "eDP-1";

    // Has an EDID but no names, so the identifier comes from the EDID while the shown name is made
    // from the position. That isn't worth a warning, hence 0 log lines.
    DisplayFacts serialZero = withEdid(plainDisplay(), 1, 2, 0);

    const IdentityRow rows[] = {
        {"EDID and product name", full, "display-4268-41136-16843009", "DELL U2720Q", 0},
        {"EDID without serial: the monitor name", noSerial, "display-DP-2", "DP-2", 0},
        {"a monitor the user named goes by its own name", userNamed, "display-left", "left", 0},
        {"output name only", outputOnly, "display-eDP-1", "eDP-1", 0},
        {"EDID serial 0 is a known serial", serialZero, "display-1-2-0", "ディスプレイ1", 0},
        {"nothing reported", plainDisplay(), "display-unnamed-1", "ディスプレイ1", 1},
    };
    for (const IdentityRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Listed listed = list({row.facts});
        ASSERT_EQ(listed.monitors.size(), 1u);
        EXPECT_EQ(listed.monitors[0].id, row.expectedID);
        EXPECT_EQ(listed.monitors[0].name, row.expectedName);
        EXPECT_EQ(listed.logLines.size(), row.expectedLogLines);
    }
}

// Positions count from 1, so the second display becomes display-unnamed-2 even though it's the
// first one without a name.
TEST(MonitorInfoTest, DisplayReportingNothingIsNamedAfterItsPositionAndLogged) {
    DisplayFacts first = plainDisplay();
    first.outputName = "HDMI-1";
    const Listed listed = list({first, plainDisplay()});
    ASSERT_EQ(listed.monitors.size(), 2u);
    EXPECT_EQ(listed.monitors[1].id, "display-unnamed-2");
    EXPECT_EQ(listed.monitors[1].name, "ディスプレイ2");
    EXPECT_EQ(listed.logLines,
              std::vector<std::string>{"DISPLAYS: display 2 reports no EDID, monitor or output name — identified as "
                                       "display-unnamed-2"});
    // The same facts give the same identifier again.
    EXPECT_EQ(list({first, plainDisplay()}).monitors[1].id, "display-unnamed-2");
}

// The first twin keeps the plain identifier and later ones get #2 and #3, so three displays write
// two lines. The twins report exactly the same facts, which leaves list order as the only thing to
// number them by.
TEST(MonitorInfoTest, IdenticalDisplaysGetDistinctIdentifiersInListOrder) {
    const DisplayFacts twin = withEdid(plainDisplay(), 4268, 41136, 0);
    const Listed listed = list({twin, twin, twin});
    ASSERT_EQ(listed.monitors.size(), 3u);
    EXPECT_EQ(listed.monitors[0].id, "display-4268-41136-0");
    EXPECT_EQ(listed.monitors[1].id, "display-4268-41136-0#2");
    EXPECT_EQ(listed.monitors[2].id, "display-4268-41136-0#3");
    ASSERT_EQ(listed.logLines.size(), 2u);
    EXPECT_EQ(listed.logLines[0],
              "DISPLAYS: display-4268-41136-0 is reported by more than one display — this one is "
              "display-4268-41136-0#2");
}

// Which of two identical monitors is primary, and the order the server lists them in,
// change from one session to the next; neither may move a display's settings to the other.
TEST(MonitorInfoTest, IdenticalDisplaysKeepTheirIdentifiersWhicheverIsPrimaryAndListedFirst) {
    DisplayFacts dp = withEdid(plainDisplay(), 4268, 41136, 16843009);
    dp.outputName = "DP-1";
    DisplayFacts hdmi = dp;
    hdmi.outputName = "HDMI-1";
    // Moves the frame and the work area together, so that the work area stays inside its display.
    hdmi.frame.x = hdmi.workArea.x = 1920;

    struct Row {
        const char* name;
        bool hdmiListedFirst;
        const char* primary;  // output name, or none
    };
    const Row rows[] = {
        {"DP-1 listed first, DP-1 primary", false, "DP-1"},      {"DP-1 listed first, HDMI-1 primary", false, "HDMI-1"},
        {"DP-1 listed first, no primary", false, nullptr},       {"HDMI-1 listed first, DP-1 primary", true, "DP-1"},
        {"HDMI-1 listed first, HDMI-1 primary", true, "HDMI-1"}, {"HDMI-1 listed first, no primary", true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<DisplayFacts> facts{dp, hdmi};
        if (row.hdmiListedFirst) std::swap(facts[0], facts[1]);
        // The null check comes first so that a null pointer is never compared with the output
        // name. In the rows without a primary the flag is false for both displays.
        for (DisplayFacts& f : facts) f.primary = row.primary && f.outputName == row.primary;

        const Listed listed = list(facts);
        ASSERT_EQ(listed.monitors.size(), 2u);
        // Still the main display first.
        EXPECT_EQ(listed.monitors[0].name, row.primary ? row.primary : facts[0].outputName);
        EXPECT_TRUE(listed.monitors[0].isMain);
        for (const MonitorInfo& m : listed.monitors) {
            // DP-1 keeps the plain identifier in all six rows, so neither list order nor the
            // primary flag may decide who gets #2. The name is the output name here, as neither
            // display has a product name, and so tells which monitor this is.
            EXPECT_EQ(m.id, m.name == "DP-1" ? "display-4268-41136-16843009" : "display-4268-41136-16843009#2")
                << m.name;
        }
        EXPECT_EQ(listed.logLines,
                  std::vector<std::string>{"DISPLAYS: display-4268-41136-16843009 is reported by more than one "
                                           "display — this one is display-4268-41136-16843009#2"});
    }
}

// The size is that of the frame, the visible frame is the work area, and pixelSize is passed on
// separately: here it's twice the frame in both directions. The display isn't marked primary but
// is main, being the first in the list.
TEST(MonitorInfoTest, SizesNumberAndVisibleFrameComeFromTheFacts) {
    DisplayFacts f = plainDisplay();
    f.outputName = "DP-3";
    f.number = 1234;
    f.frame = {1920, -200, 2560, 1440};
    f.workArea = {1920, -200, 2560, 1400};
    f.pixelSize = {5120, 2880};
    const Listed listed = list({f});
    ASSERT_EQ(listed.monitors.size(), 1u);
    const MonitorInfo& m = listed.monitors[0];
    EXPECT_EQ(m.displayID, 1234u);
    EXPECT_EQ(m.size, (Size{2560, 1440}));
    EXPECT_EQ(m.pixelSize, (Size{5120, 2880}));
    EXPECT_EQ(m.visibleFrame, (Rect{1920, -200, 2560, 1400}));
    EXPECT_TRUE(m.isMain);
    EXPECT_TRUE(listed.logLines.empty());
}

TEST(MonitorInfoTest, DisplayWithoutAreaGetsNoVisibleFrame) {
    DisplayFacts zero = plainDisplay();
    zero.outputName = "VIRTUAL-1";
    zero.frame = {100, 100, 0, 0};
    // The work area is empty too, yet only the no-area line is expected: a frame without area is
    // reported instead of the fallback to the whole frame, not in addition to it.
    zero.workArea = {};
    const Listed listed = list({zero});
    ASSERT_EQ(listed.monitors.size(), 1u);
    EXPECT_EQ(listed.monitors[0].visibleFrame, std::nullopt);
    EXPECT_EQ(listed.monitors[0].label(), "VIRTUAL-1 0×0");
    EXPECT_EQ(listed.logLines,
              std::vector<std::string>{"DISPLAYS: display-VIRTUAL-1 has no area (frame 0x0) — it gets no slots"});
}

TEST(MonitorInfoTest, EmptyWorkAreaFallsBackToTheWholeFrame) {
    DisplayFacts f = plainDisplay();
    f.outputName = "HDMI-2";
    f.frame = {1920, 0, 1280, 1024};
    f.workArea = {};
    const Listed listed = list({f});
    ASSERT_EQ(listed.monitors.size(), 1u);
    EXPECT_EQ(listed.monitors[0].visibleFrame, f.frame);
    EXPECT_EQ(
        listed.logLines,
        std::vector<std::string>{"DISPLAYS: display-HDMI-2 has an empty work area — using its whole frame 1280x1024"});
}

// Every keyboard-target flash reads the displays again: a warning is written when it
// appears, not on each reading while it lasts.
TEST(MonitorInfoTest, EachWarningIsWrittenOnceWhileItLasts) {
    DisplayFacts dp = withEdid(plainDisplay(), 4268, 41136, 16843009);
    dp.outputName = "DP-1";
    DisplayFacts hdmi = dp;
    hdmi.outputName = "HDMI-1";
    DisplayFacts side = plainDisplay();
    side.outputName = "HDMI-2";
    DisplayFacts sideWithoutArea = side;
    sideWithoutArea.frame = {100, 100, 0, 0};
    DisplayFacts sideWithoutWorkArea = side;
    sideWithoutWorkArea.workArea = {};

    const std::string repeated =
        "DISPLAYS: display-4268-41136-16843009 is reported by more than one display — this one is "
        "display-4268-41136-16843009#2";
    const std::string noArea = "DISPLAYS: display-HDMI-2 has no area (frame 0x0) — it gets no slots";
    const std::string noWorkArea = "DISPLAYS: display-HDMI-2 has an empty work area — using its whole frame 1920x1080";
    // The number is the position in the list, so steps that expect this text, or expect it not to
    // be repeated, must keep the unnamed display fourth.
    const std::string unnamed =
        "DISPLAYS: display 4 reports no EDID, monitor or output name — identified as display-unnamed-4";

    // A warning counts as new if the reading just before didn't have it. In the last step the twin
    // and the unnamed display are back, so their lines return, while the empty work area lasted
    // through the step before and stays silent.
    const std::vector<ReadingStep> steps = {
        {"first reading", {dp, hdmi, sideWithoutArea, plainDisplay()}, {repeated, noArea, unnamed}},
        {"the same facts again", {dp, hdmi, sideWithoutArea, plainDisplay()}, {}},
        {"one warning gives way to another", {dp, hdmi, sideWithoutWorkArea, plainDisplay()}, {noWorkArea}},
        {"that one goes away", {dp, hdmi, side, plainDisplay()}, {}},
        {"and comes back", {dp, hdmi, sideWithoutWorkArea, plainDisplay()}, {noWorkArea}},
        {"a twin and the unnamed display leave", {dp, sideWithoutWorkArea}, {}},
        {"and come back", {dp, hdmi, sideWithoutWorkArea, plainDisplay()}, {repeated, unnamed}},
    };
    expectWrittenPerReading(steps);
}

// The source is compared with that of the previous reading: a second monitor from the same source
// writes nothing, but going back to an earlier source does. plainDisplay() sets no source, so
// other tests get no such line.
TEST(MonitorInfoTest, WhereTheFactsComeFromIsWrittenOncePerChange) {
    DisplayFacts monitor = plainDisplay();
    monitor.outputName = "HDMI-1";
    monitor.source = "RandR 1.5 monitors";
    DisplayFacts second = monitor;
    second.outputName = "HDMI-2";
    DisplayFacts screen = plainDisplay();
    // Gives the screen a name, so that the warning about a display reporting nothing doesn't mix
    // with the source lines.
    screen.monitorName = "screen";
    screen.source = "the root screen with the work area (RandR reports no monitor)";

    const std::vector<ReadingStep> steps = {
        {"first reading", {monitor}, {"DISPLAYS: source = RandR 1.5 monitors"}},
        {"another monitor from the same source", {monitor, second}, {}},
        {"every output off",
         {screen},
         {"DISPLAYS: source = the root screen with the work area (RandR reports no monitor)"}},
        {"read again", {screen}, {}},
        {"an output back on", {monitor}, {"DISPLAYS: source = RandR 1.5 monitors"}},
    };
    expectWrittenPerReading(steps);
}

// The primary moves to the front and the others keep their order: A, B, C with C primary becomes
// C, A, B.
TEST(MonitorInfoTest, PrimaryComesFirstAndIsTheOnlyMain) {
    std::vector<DisplayFacts> facts(3, plainDisplay());
    facts[0].outputName = "A";
    facts[1].outputName = "B";
    facts[2].outputName = "C";
    facts[2].primary = true;
    const Listed listed = list(facts);
    ASSERT_EQ(listed.monitors.size(), 3u);
    EXPECT_EQ(listed.monitors[0].id, "display-C");
    EXPECT_EQ(listed.monitors[1].id, "display-A");
    EXPECT_EQ(listed.monitors[2].id, "display-B");
    EXPECT_TRUE(listed.monitors[0].isMain);
    EXPECT_FALSE(listed.monitors[1].isMain);
    EXPECT_FALSE(listed.monitors[2].isMain);
}

TEST(MonitorInfoTest, WithoutPrimaryTheFirstDisplayIsMain) {
    std::vector<DisplayFacts> facts(2, plainDisplay());
    facts[0].outputName = "A";
    facts[1].outputName = "B";
    const Listed listed = list(facts);
    ASSERT_EQ(listed.monitors.size(), 2u);
    EXPECT_TRUE(listed.monitors[0].isMain);
    EXPECT_FALSE(listed.monitors[1].isMain);
}

TEST(MonitorInfoTest, NoDisplaysGiveAnEmptyList) { EXPECT_TRUE(list({}).monitors.empty()); }

TEST(MonitorInfoTest, LabelTruncatesTheSize) {
    MonitorInfo m;
    m.name = "Alpha";
    m.size = {1512, 982.5};
    // 982.5 is cut to 982, where rounding to nearest could give 983.
    EXPECT_EQ(m.label(), "Alpha 1512×982");
}

}  // namespace
}  // namespace pivora
