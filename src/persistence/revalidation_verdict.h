// The answer to "which window is this registration now?" for a registration whose
// element went stale: renewed with a fresh element, held for later, or gone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "desktop/element.h"

namespace pivora {

struct RevalidationVerdict {
    enum class Kind : std::uint8_t { renewed, hold, gone };

    Kind kind = Kind::hold;
    Element element;   // renewed only: the window's element now
    std::string text;  // renewed: a note for the log; hold and gone: the reason

    static RevalidationVerdict renewed(Element element, std::string note) {
        return {Kind::renewed, element, std::move(note)};
    }
    static RevalidationVerdict hold(std::string reason) { return {Kind::hold, {}, std::move(reason)}; }
    static RevalidationVerdict gone(std::string reason) { return {Kind::gone, {}, std::move(reason)}; }

    friend bool operator==(const RevalidationVerdict&, const RevalidationVerdict&) = default;
};

}  // namespace pivora
