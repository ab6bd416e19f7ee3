// The typed attribute readers and the registrable-window test.
#include "worker/ax.h"

#include "log/log_redactor.h"

namespace pivora {

namespace {

// The value of a read that succeeded and holds a T.
template <typename T>
std::optional<T> typed(const AttributeRead& read) {
    if (read.error != AXError::success) return std::nullopt;
    if (const T* value = std::get_if<T>(&read.value)) return *value;
    return std::nullopt;
}

// The attribute's value when the read succeeds and holds a T.
template <typename T>
std::optional<T> read(Accessibility& accessibility, const Element& element, Attribute attribute) {
    AttributeRead read;
    read.error = accessibility.copyAttribute(element, attribute, read.value);
    return typed<T>(read);
}

}  // namespace

std::optional<std::string> AX::string(const Element& element, Attribute attribute) const {
    auto text = read<std::string>(accessibility_, element, attribute);
    // Every title read here is known to the redactor before anyone can log it.
    if (text && attribute == Attribute::title) redactor_.remember(*text);
    return text;
}

std::optional<bool> AX::boolean(const Element& element, Attribute attribute) const {
    return read<bool>(accessibility_, element, attribute);
}

std::optional<Element> AX::element(const Element& element, Attribute attribute) const {
    return read<Element>(accessibility_, element, attribute);
}

std::vector<Element> AX::elements(const Element& element, Attribute attribute) const {
    return read<std::vector<Element>>(accessibility_, element, attribute).value_or(std::vector<Element>{});
}

std::optional<Rect> AX::frame(const Element& element) const {
    const auto reads = accessibility_.copyAttributes(element, {Attribute::position, Attribute::size});
    const auto position = typed<Point>(reads[0]);
    const auto size = typed<Size>(reads[1]);
    if (!position || !size) return std::nullopt;
    return Rect{position->x, position->y, size->width, size->height};
}

std::optional<std::string> AX::rejectReason(const Element& window) const {
    // Asked together: one answer from the desktop for the four.
    const auto reads = accessibility_.copyAttributes(
        window, {Attribute::role, Attribute::subrole, Attribute::fullScreen, Attribute::minimized});
    const auto role = typed<std::string>(reads[0]);
    if (role != roles::window) return "role=" + role.value_or("?");
    const auto subrole = typed<std::string>(reads[1]);
    if (subrole != subroles::standardWindow)
        return "subrole=" + subrole.value_or("?") + " (panel/sheet/dialog excluded)";
    // An unreadable flag counts as false.
    if (typed<bool>(reads[2]).value_or(false)) return "fullscreen window excluded";
    if (typed<bool>(reads[3]).value_or(false)) return "minimized";
    return std::nullopt;
}

}  // namespace pivora
