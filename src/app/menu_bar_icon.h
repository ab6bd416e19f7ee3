// The tray icon: our two-slot glyph from the program's resources, accepted only with
// exactly the expected square representations.
#pragma once

#include <array>
#include <optional>
#include <string>

#include <QIcon>
#include <QString>

namespace pivora {

class MenuBarIcon {
public:
    static constexpr std::array<int, 2> expectedPixelWidths{18, 36};

    struct Result {
        std::optional<QIcon> icon;  // none when the image was refused
        std::string note;           // for the log
    };

    // Where our image lives: one file per representation.
    static const QString resourceFolder;

    // The image from `folder`: accepted when every file there is a square image and their
    // widths are 18 and 36 pixels, then as a monochrome template ("pixel widths [18, 36],
    // template"); otherwise no icon and why ("resource OSTRELMenuBar not found", or
    // "unexpected image (pixel widths [18], valid true)").
    static Result load(const QString& folder = resourceFolder);

    // What the tray shows when the image is refused: the icon theme's split view, else the
    // style's desktop icon.
    static QIcon systemSymbol();
};

}  // namespace pivora
