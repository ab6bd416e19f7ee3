// The window numbers of this program's own click-through overlay panels, which hit
// tests on the window list skip. Process-wide; numbers are only ever added.
#pragma once

#include <cstdint>
#include <unordered_set>

namespace pivora {

class DecorativePanels {
public:
    // Adds the panel's number when it ignores the mouse and has been ordered in
    // (number > 0); otherwise does nothing.
    static void registerPanel(bool ignoresMouseEvents, std::int64_t windowNumber);

    // A copy to work on.
    static std::unordered_set<std::int64_t> stored();
};

}  // namespace pivora
