// An application's icon turned into the image the pointer card draws, offscreen.
#include <gtest/gtest.h>

#include <QColor>

#include "desktop/sim/sim_desktop.h"
#include "overlay/application_icon_image.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

// Checks how an icon, given as width, height and a row-by-row list of 0xAARRGGBB pixels, becomes a
// QImage, and how the card finds that image by process id. The conversion is tested on hand-made
// icons first, then through a simulated desktop's process list. In both, a null image is the
// answer when there is nothing to draw.
TEST(ApplicationIconImage, KeepsEachPixelsColourAndAlphaInPlace) {
    // Two rows: a row-order or channel-order mistake moves one of these colours.
    const ApplicationIcon icon{3, 2, {0xffff0000, 0xff00ff00, 0xff0000ff, 0x80ffffff, 0x00000000, 0x40102030}};
    const QImage image = applicationIconImage(icon);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(2, 0), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(255, 255, 255, 0x80)) << "not premultiplied";
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 1), QColor(0x10, 0x20, 0x30, 0x40));
}

TEST(ApplicationIconImage, AnIconWhosePixelsDoNotFillItsSizeIsNoImage) {
    // Two by two needs four pixels and gets three. Zero by zero does match its empty list, yet
    // must be null as well.
    EXPECT_TRUE(applicationIconImage({2, 2, {0xffffffff, 0xffffffff, 0xffffffff}}).isNull());
    EXPECT_TRUE(applicationIconImage({0, 0, {}}).isNull());
}

TEST(ApplicationIconImage, TheCardAsksTheProcessesForItsIcon) {
    testApplication();
    SimDesktop desktop;
    ASSERT_TRUE(desktop.addProcess({.pid = 500, .name = "Mail", .icon = ApplicationIcon{1, 1, {0xff336699}}}));
    ASSERT_TRUE(desktop.addProcess({.pid = 600, .name = "Files"}));
    const QImage mail = pointerCardIcon(desktop.processes(), 500);
    ASSERT_FALSE(mail.isNull());
    EXPECT_EQ(mail.pixelColor(0, 0), QColor(0x33, 0x66, 0x99));
    // Files was added without an icon, so a process that exists can still yield a null image.
    EXPECT_TRUE(pointerCardIcon(desktop.processes(), 600).isNull());
    EXPECT_TRUE(pointerCardIcon(desktop.processes(), 700).isNull()) << "no such process";
}

}  // namespace
}  // namespace pivora
