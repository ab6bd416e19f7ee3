// Writing the autostart entry and reading back whether it counts.
#include "app/desktop_entry.h"

#include <algorithm>

#include "app_info.h"
#include "log/utf8_text.h"

namespace pivora {
namespace {

// Desktop Entry format, "The Exec key": an argument holding one of these must be
// quoted. A carriage return is quoted as well: quoting is always allowed, and a launcher
// that splits on it then cannot.
bool isReserved(char c) { return std::string_view(" \t\n\r\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos; }

bool isForbiddenControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f;
}

// Inside double quotes, these four take a backslash.
std::string quoted(std::string_view argument) {
    std::string text = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

// The string escapes, applied last, since readers undo them first.
std::string escapedString(std::string_view value) {
    std::string text;
    for (const char c : value) {
        switch (c) {
            case '\\': text += "\\\\"; break;
            case '\n': text += "\\n"; break;
            case '\t': text += "\\t"; break;
            case '\r': text += "\\r"; break;
            default: text += c;
        }
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> DesktopEntry::execValue(std::string_view executable, std::string& why) {
    if (executable.empty() || executable.front() != '/') {
        why = "the program's path is not absolute";
        return std::nullopt;
    }
    if (executable.find('=') != std::string_view::npos) {
        why = "the program's path contains \"=\", which an Exec line cannot hold";
        return std::nullopt;
    }
    if (std::ranges::any_of(executable, isForbiddenControl)) {
        why = "the program's path contains a control character";
        return std::nullopt;
    }
    if (validUtf8(executable) != executable) {
        why = "the program's path is not UTF-8";
        return std::nullopt;
    }
    std::string argument = std::ranges::any_of(executable, isReserved) ? quoted(executable) : std::string(executable);
    if (executable.find('%') == std::string_view::npos) return escapedString(argument);
    // A literal percent sign would start a field code, so it is written "%%". GLib looks for
    // the program before it undoes that and drops the entry when it finds none: the path
    // goes to `env` as its argument instead.
    std::string withPercents = "env ";
    for (const char c : argument) {
        if (c == '%') withPercents += '%';
        withPercents += c;
    }
    return escapedString(withPercents);
}

std::string DesktopEntry::autostartText(std::string_view execValue) {
    return std::string(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=") +
           AppInfo::bundleName + "\nExec=" + std::string(execValue) + "\nTerminal=false\n";
}

bool DesktopEntry::isHidden(std::string_view text) {
    bool inMainGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) continue;
        if (trimmed(line.substr(0, equals)) == "Hidden" && trimmed(line.substr(equals + 1)) == "true") return true;
    }
    return false;
}

}  // namespace pivora
