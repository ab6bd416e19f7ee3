// Loads and checks the tray icon.
#include "app/menu_bar_icon.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStyle>

// The resources live in a static library, so nothing registers them unless asked; outside
// any namespace, as Qt requires.
static void registerMenuBarResources() { Q_INIT_RESOURCE(menu_bar_icon); }

namespace pivora {
namespace {

std::string widthsText(const std::vector<int>& widths) {
    std::string text = "[";
    for (std::size_t i = 0; i < widths.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(widths[i]);
    return text + "]";
}

}  // namespace

const QString MenuBarIcon::resourceFolder = QStringLiteral(":/OSTRELMenuBar");

MenuBarIcon::Result MenuBarIcon::load(const QString& folder) {
    static const bool registered = (registerMenuBarResources(), true);
    (void)registered;

    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    if (files.isEmpty()) return {std::nullopt, "resource OSTRELMenuBar not found"};

    std::vector<int> widths;
    bool valid = true;
    bool square = true;
    for (const QFileInfo& file : files) {
        const QImage image(file.filePath());
        if (image.isNull()) {
            valid = false;
            continue;
        }
        widths.push_back(image.width());
        square = square && image.width() == image.height();
    }
    std::ranges::sort(widths);

    if (!valid || !square || !std::ranges::equal(widths, expectedPixelWidths)) {
        return {std::nullopt,
                "unexpected image (pixel widths " + widthsText(widths) + ", valid " + (valid ? "true" : "false") + ")"};
    }
    QIcon icon;
    for (const QFileInfo& file : files) icon.addFile(file.filePath());
    // A template: only its shape counts, for trays that tint it.
    icon.setIsMask(true);
    return {icon, "pixel widths " + widthsText(widths) + ", template"};
}

QIcon MenuBarIcon::systemSymbol() {
    return QIcon::fromTheme(QStringLiteral("view-split-left-right"),
                            QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
}

}  // namespace pivora
