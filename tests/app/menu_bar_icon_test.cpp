// The tray icon: our image at both sizes, and the images it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include "app/menu_bar_icon.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

class MenuBarIconTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }
};

TEST_F(MenuBarIconTest, OurImageLoadsAtBothSizesAsATemplate) {
    const MenuBarIcon::Result result = MenuBarIcon::load();
    ASSERT_TRUE(result.icon) << result.note;
    EXPECT_EQ(result.note, "pixel widths [18, 36], template");
    EXPECT_TRUE(result.icon->isMask());
    EXPECT_EQ(result.icon->availableSizes(), (QList<QSize>{QSize(18, 18), QSize(36, 36)}));
    for (const int size : {18, 36}) {
        SCOPED_TRACE(size);
        const QImage image = result.icon->pixmap(QSize(size, size), 1.0).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // A glyph: some pixels drawn, the corners left clear.
        bool drawn = false;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) drawn = drawn || image.pixelColor(x, y).alpha() == 255;
        }
        EXPECT_TRUE(drawn);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
}

TEST_F(MenuBarIconTest, TheSystemSymbolStandsInWhenTheImageIsRefused) {
    EXPECT_FALSE(MenuBarIcon::systemSymbol().isNull());
}

struct Representation {
    QString file;
    QSize size;  // empty: a file that is no image
};

struct FolderCase {
    const char* name;
    std::vector<Representation> files;
    bool accepted;
    std::string note;
};

class MenuBarIconFolderTest : public MenuBarIconTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(MenuBarIconFolderTest, AcceptsExactlyTwoSquareRepresentationsOf18And36Pixels) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Representation& file : GetParam().files) {
        const QString path = folder.filePath(file.file);
        if (file.size.isEmpty()) {
            QFile broken(path);
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("not an image");
            continue;
        }
        QImage image(file.size, QImage::Format_ARGB32);
        image.fill(Qt::black);
        ASSERT_TRUE(image.save(path, "PNG"));
    }
    const MenuBarIcon::Result result = MenuBarIcon::load(folder.path());
    EXPECT_EQ(result.icon.has_value(), GetParam().accepted);
    EXPECT_EQ(result.note, GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, MenuBarIconFolderTest,
    ::testing::Values(
        FolderCase{"Empty", {}, false, "resource OSTRELMenuBar not found"},
        FolderCase{"EitherOrder", {{"a.png", {36, 36}}, {"b.png", {18, 18}}}, true, "pixel widths [18, 36], template"},
        FolderCase{"OnlySmall", {{"a.png", {18, 18}}}, false, "unexpected image (pixel widths [18], valid true)"},
        FolderCase{"ThreeSizes",
                   {{"a.png", {18, 18}}, {"b.png", {36, 36}}, {"c.png", {54, 54}}},
                   false,
                   "unexpected image (pixel widths [18, 36, 54], valid true)"},
        FolderCase{"NotSquare",
                   {{"a.png", {18, 18}}, {"b.png", {36, 30}}},
                   false,
                   "unexpected image (pixel widths [18, 36], valid true)"},
        FolderCase{"NotAnImage",
                   {{"a.png", {18, 18}}, {"b.png", {36, 36}}, {"c.png", {}}},
                   false,
                   "unexpected image (pixel widths [18, 36], valid false)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pivora
