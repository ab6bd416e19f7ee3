// The names the accessibility layer is read and driven by: its attributes, its actions, and
// the role values it gives windows. Each name has one word, the one logs and tests print.
#pragma once

#include <cstdint>
#include <string_view>

namespace pivora {

// The attributes this layer understands, of window elements unless noted.
enum class Attribute : std::uint8_t {
    role,            // text: roles::window for a window
    subrole,         // text: subroles::standardWindow for an ordinary window
    title,           // text; of an application too, its name
    identifier,      // text
    windowClass,     // text: the kind of window its application says it is (WM_CLASS)
    windowInstance,  // text: the name the application runs under (WM_CLASS instance)
    position,        // Point, outer frame, settable
    size,            // Size, outer frame, settable
    sizeStep,        // Size: the steps its size grows in (a terminal's cells), 1x1 for most
    minimized,       // bool, settable
    fullScreen,      // bool
    main,            // bool, settable
    focused,         // bool; set true, it activates the window where the backend can
    window,          // element: the window the element belongs to
    // Of an application:
    windows,        // list of elements, front first
    focusedWindow,  // element, settable
    mainWindow,     // element, settable
    frontmost,      // bool, settable
    // Of the system-wide element:
    focusedApplication,  // element
    focusedUIElement,    // element
};

// Its word, as the logs print it; nothing for a value no attribute has.
constexpr std::string_view nameOf(Attribute attribute) {
    switch (attribute) {
        case Attribute::role: return "AXRole";
        case Attribute::subrole: return "AXSubrole";
        case Attribute::title: return "AXTitle";
        case Attribute::identifier: return "AXIdentifier";
        case Attribute::windowClass: return "AXWindowClass";
        case Attribute::windowInstance: return "AXWindowInstance";
        case Attribute::position: return "AXPosition";
        case Attribute::size: return "AXSize";
        case Attribute::sizeStep: return "AXSizeStep";
        case Attribute::minimized: return "AXMinimized";
        case Attribute::fullScreen: return "AXFullScreen";
        case Attribute::main: return "AXMain";
        case Attribute::focused: return "AXFocused";
        case Attribute::window: return "AXWindow";
        case Attribute::windows: return "AXWindows";
        case Attribute::focusedWindow: return "AXFocusedWindow";
        case Attribute::mainWindow: return "AXMainWindow";
        case Attribute::frontmost: return "AXFrontmost";
        case Attribute::focusedApplication: return "AXFocusedApplication";
        case Attribute::focusedUIElement: return "AXFocusedUIElement";
    }
    return {};
}

// The actions this layer performs, on window elements.
enum class Action : std::uint8_t {
    raise,  // to the front of its layer
};

// Its word, alike.
constexpr std::string_view nameOf(Action action) {
    switch (action) {
        case Action::raise: return "AXRaise";
    }
    return {};
}

// The role and subrole values windows are told apart by. They are read as text: an
// application's element may carry one not listed here.
namespace roles {
inline constexpr std::string_view window = "AXWindow";
}  // namespace roles
namespace subroles {
inline constexpr std::string_view standardWindow = "AXStandardWindow";
inline constexpr std::string_view dialog = "AXDialog";
}  // namespace subroles

}  // namespace pivora
