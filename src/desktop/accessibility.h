// Reading and changing other applications' windows attribute by attribute, the way the rest
// of the system expects to: a title, a position, a raise and so on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop/accessibility_names.h"
#include "desktop/element.h"
#include "desktop/geometry.h"

namespace pivora {

// A value an attribute can hold. The readers check the alternative they expect.
using AttributeValue = std::variant<std::string, bool, Element, std::vector<Element>, Point, Size>;

enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidElement = -25202,  // the window or application is gone
    cannotComplete = -25204,  // no answer within the messaging timeout
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    apiDisabled = -25211,  // not trusted
    noValue = -25212,
};

// One attribute's read: its error and, on success, its value.
struct AttributeRead {
    AXError error = AXError::failure;
    AttributeValue value;
};

// The attributes and actions it understands: desktop/accessibility_names.h.
class Accessibility {
public:
    using ObserverId = std::uint64_t;

    Accessibility() = default;
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;
    virtual ~Accessibility() = default;

    // Whether this process may read and move other applications' windows.
    virtual bool isTrusted() = 0;
    // The handler runs, on a backend thread, each time access may have been granted (on X11:
    // a window manager has begun to run, or another has taken over); post from it to your
    // own thread and ask isTrusted() there.
    virtual void setTrustChangedHandler(std::function<void()> handler) = 0;
    // The handler runs, on a backend thread, each time an application may have changed the
    // class (Attribute::windowClass) of one of its windows, as an office suite does per document.
    virtual void setWindowClassChangedHandler(std::function<void(const Element& window)> /*handler*/) {}

    // Reads one attribute into `value`. Anything but success leaves `value` untouched.
    // Blocks for at most the element's messaging timeout.
    virtual AXError copyAttribute(const Element& element, Attribute attribute, AttributeValue& value) = 0;

    // Reads several attributes of one element, one read per name in order, as copyAttribute
    // would one by one; a backend answers them together where it can.
    virtual std::vector<AttributeRead> copyAttributes(const Element& element,
                                                      const std::vector<Attribute>& attributes) {
        std::vector<AttributeRead> reads(attributes.size());
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            reads[i].error = copyAttribute(element, attributes[i], reads[i].value);
        }
        return reads;
    }

    // The same attribute of many elements, one read per element in order; a backend asks
    // them together where it can.
    virtual std::vector<AttributeRead> copyAttributeOfEach(const std::vector<Element>& elements, Attribute attribute) {
        std::vector<AttributeRead> reads(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            reads[i].error = copyAttribute(elements[i], attribute, reads[i].value);
        }
        return reads;
    }

    // Changes one attribute. Where the window manager applies the change later, waits
    // (bounded by the messaging timeout) for it to take effect; cannotComplete when it
    // did not in time. A main window (main, mainWindow, focusedWindow) is only
    // asked for: the application's focus follows when the window manager answers.
    virtual AXError setAttribute(const Element& element, Attribute attribute, const AttributeValue& value) = 0;

    // Performs an action; waits, bounded, for the effect like setAttribute.
    virtual AXError performAction(const Element& element, Action action) = 0;

    // The window element whose frame is frontmost at a global point.
    virtual AXError elementAtPosition(Point point, Element& element) = 0;

    // The time every request through `element` may wait for an answer. Set on the
    // system-wide element it becomes the default for all elements.
    virtual void setMessagingTimeout(const Element& element, double seconds) = 0;

    // The window-server number of a window element, where the backend can name it.
    virtual std::optional<std::uint32_t> windowNumber(const Element& window) = 0;
    // The same for many windows, one answer per element in order, asked together where the
    // backend can.
    virtual std::vector<std::optional<std::uint32_t>> windowNumbers(const std::vector<Element>& windows) {
        std::vector<std::optional<std::uint32_t>> numbers;
        for (const Element& window : windows) numbers.push_back(windowNumber(window));
        return numbers;
    }

    // The window `number` of `pid` when it still exists but its application has hidden it
    // (withdrawn, in no window list), so that it may show it again; nothing otherwise.
    virtual std::optional<Element> withdrawnWindow(std::int32_t /*pid*/, std::uint32_t /*number*/) {
        return std::nullopt;
    }
    // Whether the window element still exists but its application has hidden it, so that no
    // window manager places it until it is shown again; false otherwise.
    virtual bool isHiddenByItsApplication(const Element& /*window*/) { return false; }

    // Calls `onDestroyed` once when the window is destroyed; a window its application only
    // hides is not, and may be shown again. The callback runs on a backend thread; post from
    // it to your own thread. A hidden window can be observed too. Returns 0 when the window
    // cannot be observed (already gone).
    virtual ObserverId observeDestroyed(const Element& window, std::function<void(const Element&)> onDestroyed) = 0;
    virtual void removeObserver(ObserverId id) = 0;
};

}  // namespace pivora
