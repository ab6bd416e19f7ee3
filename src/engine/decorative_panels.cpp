// The process-wide registry of our own click-through panels.
#include "engine/decorative_panels.h"

#include <mutex>

namespace pivora {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_set<std::int64_t> numbers;
};

// Never destroyed: other threads ask it up to the process's very end.
Registry& registry() {
    static Registry* const instance = new Registry();
    return *instance;
}

}  // namespace

void DecorativePanels::registerPanel(bool ignoresMouseEvents, std::int64_t windowNumber) {
    // A panel that takes clicks is a real hit-test target; a number <= 0 is not a window yet.
    if (!ignoresMouseEvents || windowNumber <= 0) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.numbers.insert(windowNumber);
}

std::unordered_set<std::int64_t> DecorativePanels::stored() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.numbers;
}

}  // namespace pivora
