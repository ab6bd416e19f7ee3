// The verdict on which window of a same-frame stack is in front.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "desktop/element.h"

namespace pivora {

struct StackFrontCheck {
    bool proven = false;
    std::uint32_t windowID = 0;  // proven: the front window's number
    Element element;             // proven: its accessibility window
    std::string text;            // proven: the note; refused: the reason

    static StackFrontCheck provenFront(std::uint32_t windowID, Element element, std::string note) {
        return {true, windowID, element, std::move(note)};
    }
    static StackFrontCheck refused(std::string reason) { return {false, 0, {}, std::move(reason)}; }

    friend bool operator==(const StackFrontCheck&, const StackFrontCheck&) = default;
};

}  // namespace pivora
