// Copying an icon's 0xAARRGGBB words into an image of the same layout.
#include "overlay/application_icon_image.h"

#include <cmath>
#include <cstring>

#include <QGuiApplication>

#include "overlay/pointer_card_panel.h"

namespace pivora {

QImage applicationIconImage(const ApplicationIcon& icon) {
    if (icon.width == 0 || icon.argb.size() != std::size_t(icon.width) * icon.height) return {};
    // Format_ARGB32 keeps each pixel as one native 0xAARRGGBB word, not premultiplied.
    QImage image(int(icon.width), int(icon.height), QImage::Format_ARGB32);
    if (image.isNull()) return {};
    for (std::uint32_t row = 0; row < icon.height; ++row) {
        std::memcpy(image.scanLine(int(row)), icon.argb.data() + std::size_t(row) * icon.width,
                    std::size_t(icon.width) * sizeof(std::uint32_t));
    }
    return image;
}

QImage pointerCardIcon(Processes& processes, std::int32_t pid) {
    const auto side = std::uint32_t(std::lround(PointerCardPanel::iconSide * qGuiApp->devicePixelRatio()));
    const std::optional<ApplicationIcon> icon = processes.icon(pid, side);
    return icon ? applicationIconImage(*icon) : QImage();
}

}  // namespace pivora
