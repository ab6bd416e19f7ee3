// One window of an application as the accessibility layer lists it, read now.
#pragma once

#include <optional>

#include "desktop/element.h"
#include "desktop/geometry.h"

namespace pivora {

struct AXWindowFact {
    Element element;
    std::optional<Rect> frame;  // nothing when its position or size cannot be read
    bool isStandard = false;    // a window that may be registered (AX::rejectReason gives none)

    friend bool operator==(const AXWindowFact&, const AXWindowFact&) = default;
};

}  // namespace pivora
