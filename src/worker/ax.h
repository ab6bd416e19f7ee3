// Typed, synchronous readers of accessibility attributes, and the test for a window
// that may be registered. None throws, none logs; a failed read gives "nothing".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/accessibility.h"

namespace pivora {

class LogRedactor;

class AX {
public:
    AX(Accessibility& accessibility, LogRedactor& redactor) : accessibility_(accessibility), redactor_(redactor) {}

    // Reading Attribute::title registers the title with the redactor before returning it.
    std::optional<std::string> string(const Element& element, Attribute attribute) const;
    std::optional<bool> boolean(const Element& element, Attribute attribute) const;
    std::optional<Element> element(const Element& element, Attribute attribute) const;
    // Empty when the read fails or the value is not a list of elements.
    std::vector<Element> elements(const Element& element, Attribute attribute) const;
    // From Attribute::position and Attribute::size; nothing unless both read.
    std::optional<Rect> frame(const Element& element) const;
    // Nothing when the window may be registered, else the reason.
    std::optional<std::string> rejectReason(const Element& window) const;

    Accessibility& accessibility() const { return accessibility_; }

private:
    Accessibility& accessibility_;
    LogRedactor& redactor_;
};

}  // namespace pivora
