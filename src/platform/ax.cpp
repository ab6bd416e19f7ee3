// The typed attribute readers and the registrable-window test.
#include "platform/ax.h"

#include "log/log_redactor.h"

namespace pivora {

namespace {

// The attribute's value when the read succeeds and holds a T.
template <typename T>
std::optional<T> read(Accessibility& accessibility, const Element& element, const std::string& attribute) {
    AttributeValue value;
    if (accessibility.copyAttribute(element, attribute, value) != AXError::success) return std::nullopt;
    if (T* typed = std::get_if<T>(&value)) return std::move(*typed);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> AX::string(const Element& element, const std::string& attribute) const {
    auto text = read<std::string>(accessibility_, element, attribute);
    // Every title read here is known to the redactor before anyone can log it.
    if (text && attribute == "AXTitle") redactor_.remember(*text);
    return text;
}

std::optional<bool> AX::boolean(const Element& element, const std::string& attribute) const {
    return read<bool>(accessibility_, element, attribute);
}

std::optional<Element> AX::element(const Element& element, const std::string& attribute) const {
    return read<Element>(accessibility_, element, attribute);
}

std::vector<Element> AX::elements(const Element& element, const std::string& attribute) const {
    return read<std::vector<Element>>(accessibility_, element, attribute).value_or(std::vector<Element>{});
}

std::optional<Rect> AX::frame(const Element& element) const {
    const auto position = read<Point>(accessibility_, element, "AXPosition");
    if (!position) return std::nullopt;
    const auto size = read<Size>(accessibility_, element, "AXSize");
    if (!size) return std::nullopt;
    return Rect{position->x, position->y, size->width, size->height};
}

std::optional<std::string> AX::rejectReason(const Element& window) const {
    const auto role = string(window, "AXRole");
    if (role != "AXWindow") return "role=" + role.value_or("?");
    const auto subrole = string(window, "AXSubrole");
    if (subrole != "AXStandardWindow") return "subrole=" + subrole.value_or("?") + " (panel/sheet/dialog excluded)";
    // An unreadable flag counts as false.
    if (boolean(window, "AXFullScreen").value_or(false)) return "fullscreen window excluded";
    if (boolean(window, "AXMinimized").value_or(false)) return "minimized";
    return std::nullopt;
}

}  // namespace pivora
