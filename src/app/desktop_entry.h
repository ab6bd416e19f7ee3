// The autostart desktop entry that starts the program at login (freedesktop Desktop Entry
// format 1.5 and the Desktop Application Autostart rules). No Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pivora {

struct DesktopEntry {
    // The Exec value that runs `executable`, an absolute path, without arguments: quoted when
    // it holds a reserved character, "%" doubled, then escaped as a string value. None, with
    // the reason in `why`, for a path an Exec key cannot hold: relative, with "=", with a
    // control character other than tab, newline and return, or not UTF-8.
    static std::optional<std::string> execValue(std::string_view executable, std::string& why);

    // The whole file for an Exec value.
    static std::string autostartText(std::string_view execValue);

    // Whether the file says to treat it as deleted: Hidden=true in its [Desktop Entry] group.
    static bool isHidden(std::string_view text);
};

}  // namespace pivora
