// A handle on something the accessibility layer can read: the whole desktop, one
// application (a process), or one of its windows. A plain value; a window's handle goes
// stale when the window is destroyed, and reads through it then fail.
#pragma once

#include <cstdint>
#include <functional>

namespace pivora {

struct Element {
    enum class Kind : std::uint8_t { systemWide, application, window };

    Kind kind = Kind::systemWide;
    std::int32_t pid = 0;
    // The backend's own window handle (the client XID on X11); 0 unless kind == window.
    std::uint32_t window = 0;

    static Element systemWide() { return {}; }
    static Element application(std::int32_t pid) { return {Kind::application, pid, 0}; }
    static Element forWindow(std::int32_t pid, std::uint32_t window) { return {Kind::window, pid, window}; }

    bool isWindow() const { return kind == Kind::window; }
    bool isApplication() const { return kind == Kind::application; }
    friend bool operator==(const Element&, const Element&) = default;
};

}  // namespace pivora

template <>
struct std::hash<pivora::Element> {
    std::size_t operator()(const pivora::Element& e) const noexcept {
        return (std::size_t(e.pid) << 32) ^ e.window ^ (std::size_t(e.kind) << 60);
    }
};
