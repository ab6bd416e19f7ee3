// Displays on X11: RandR monitors, the work area the tray host leaves, and EDID facts
// read from the output.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

// The session's tray host reserves a strip of 24 pixels at the top (its partial strut).
constexpr double trayHeight = 24;

class DisplaysTest : public X11DesktopTest {
protected:
    void TearDown() override {
        // Back to the one monitor Xvfb starts with, for the next test.
        std::system(
            "xrandr --delmonitor left >/dev/null 2>&1; xrandr --delmonitor right >/dev/null 2>&1; "
            "xrandr --delmonitor solo >/dev/null 2>&1; xrandr --output screen --auto >/dev/null 2>&1");
        command("edid -");
        X11DesktopTest::TearDown();
    }

    // A base block with the EDID header, manufacturer "PVR", product 0x1234, the given serial
    // and a product-name descriptor.
    static std::string edidHex(std::uint32_t serial, const std::string& productName) {
        std::uint8_t block[128] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        block[8] = 0x42;  // 'P' 'V' 'R' as three 5-bit letters: 0x42D2
        block[9] = 0xD2;
        block[10] = 0x34;
        block[11] = 0x12;
        for (int i = 0; i < 4; ++i) block[12 + i] = std::uint8_t(serial >> (8 * i));
        std::uint8_t* descriptor = block + 72;
        descriptor[3] = 0xFC;
        std::size_t i = 0;
        for (; i < productName.size() && i < 13; ++i) descriptor[5 + i] = std::uint8_t(productName[i]);
        if (i < 13) descriptor[5 + i++] = 0x0A;
        for (; i < 13; ++i) descriptor[5 + i] = ' ';
        std::string hex;
        char digits[3];
        for (const std::uint8_t byte : block) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        return hex;
    }
};

TEST_F(DisplaysTest, TheVirtualScreenIsOneMonitorWhoseWorkAreaLeavesOutTheTray) {
    const std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
    ASSERT_EQ(displays.size(), 1u);
    const DisplayFacts& display = displays[0];
    EXPECT_EQ(display.frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(display.pixelSize, (Size{1920, 1080}));
    EXPECT_EQ(display.workArea, (Rect{0, trayHeight, 1920, 1080 - trayHeight}));
    EXPECT_EQ(display.outputName, "screen");
    EXPECT_EQ(display.monitorName, "screen");
    EXPECT_NE(display.number, 0u);
    EXPECT_FALSE(display.edidVendor);
    EXPECT_FALSE(display.edidModel);
    EXPECT_FALSE(display.edidSerial);
    EXPECT_EQ(display.productName, "");
    EXPECT_EQ(display.source, "RandR 1.5 monitors");
}

TEST_F(DisplaysTest, EdidFactsComeFromTheFirstOutput) {
    struct Case {
        const char* name;
        std::string edid;
        std::optional<std::uint16_t> vendor;
        std::optional<std::uint16_t> model;
        std::optional<std::uint32_t> serial;
        std::string productName;
    };
    std::string headerless = edidHex(7, "Headerless");
    headerless.replace(2, 2, "00");  // the header's second byte, 0xFF
    const Case cases[] = {
        {"complete", edidHex(0x01020304, "Pivora 27"), 0x42D2, 0x1234, 0x01020304, "Pivora 27"},
        {"serial zero means none", edidHex(0, "Thirteen char"), 0x42D2, 0x1234, std::nullopt, "Thirteen char"},
        {"cut short", edidHex(7, "Short").substr(0, 64), std::nullopt, std::nullopt, std::nullopt, ""},
        {"no header", headerless, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        command("edid " + c.edid);
        const std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
        ASSERT_EQ(displays.size(), 1u);
        EXPECT_EQ(displays[0].edidVendor, c.vendor);
        EXPECT_EQ(displays[0].edidModel, c.model);
        EXPECT_EQ(displays[0].edidSerial, c.serial);
        EXPECT_EQ(displays[0].productName, c.productName);
    }
}

TEST_F(DisplaysTest, EachMonitorGetsItsShareOfTheWorkArea) {
    // Two monitors side by side on the one output; for two the output must belong to one.
    ASSERT_EQ(std::system("xrandr --setmonitor left 960/254x1080/286+0+0 screen >/dev/null && "
                          "xrandr --setmonitor right 960/254x1080/286+960+0 none >/dev/null"),
              0);
    // Openbox works out the new work area after it hears of the change.
    const Rect leftArea{0, trayHeight, 960, 1080 - trayHeight};
    const Rect rightArea{960, trayHeight, 960, 1080 - trayHeight};
    std::vector<DisplayFacts> displays;
    ASSERT_TRUE(eventually([&] {
        displays = desktop_->displays().connectedDisplays();
        return displays.size() == 2 && displays[0].workArea == leftArea && displays[1].workArea == rightArea;
    }));
    EXPECT_EQ(displays[0].monitorName, "left");
    EXPECT_EQ(displays[0].outputName, "screen");
    EXPECT_EQ(displays[0].frame, (Rect{0, 0, 960, 1080}));
    EXPECT_EQ(displays[1].monitorName, "right");
    EXPECT_EQ(displays[1].outputName, "");
    EXPECT_EQ(displays[1].frame, (Rect{960, 0, 960, 1080}));
    EXPECT_NE(displays[0].number, displays[1].number);
}

// The server's notifications say when to read again, also when the last monitor goes and
// the root screen takes over, where no screen of a toolkit changes.
TEST_F(DisplaysTest, EveryMonitorChangeIsReportedAsItHappens) {
    std::atomic<int> changes = 0;
    desktop_->displays().setChangedHandler([&] { ++changes; });
    const auto reportedAfter = [&](const char* command) {
        const int before = changes;
        EXPECT_EQ(std::system(command), 0) << command;
        return eventually([&] { return changes > before; });
    };
    EXPECT_TRUE(reportedAfter("xrandr --setmonitor solo 1920/508x1080/286+0+0 none"));
    EXPECT_TRUE(reportedAfter("xrandr --fb 1920x1080 --output screen --off"));
    std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].monitorName, "solo");

    EXPECT_TRUE(reportedAfter("xrandr --delmonitor solo"));
    displays = desktop_->displays().connectedDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].source, "the root screen with the work area (RandR reports no monitor)");

    EXPECT_TRUE(reportedAfter("xrandr --output screen --auto"));
    displays = desktop_->displays().connectedDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].source, "RandR 1.5 monitors");
    desktop_->displays().setChangedHandler(nullptr);
}

// A panel that comes or goes changes only the work area, which no monitor notification tells.
TEST_F(DisplaysTest, APanelComingAndGoingIsReportedWithItsWorkArea) {
    std::atomic<int> changes = 0;
    desktop_->displays().setChangedHandler([&] { ++changes; });
    const auto workAreaWhenReported = [&](const std::string& line) {
        const int before = changes;
        command(line);
        EXPECT_TRUE(eventually([&] { return changes > before; })) << line;
        const std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
        return displays.size() == 1 ? displays[0].workArea : Rect{};
    };
    EXPECT_EQ(workAreaWhenReported("open Panel 0 0 960 50 dock"), (Rect{0, 50, 1920, 1030}));
    EXPECT_EQ(workAreaWhenReported("close Panel"), (Rect{0, trayHeight, 1920, 1080 - trayHeight}));
    desktop_->displays().setChangedHandler(nullptr);
}

}  // namespace
}  // namespace pivora
