// The owner cache and its DestroyNotify rule.
#include "desktop/x11/x11_owner_cache.h"

namespace pivora {

std::optional<std::int32_t> OwnerCache::find(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    const auto found = owners_.find(window);
    if (found == owners_.end()) return std::nullopt;
    return found->second;
}

std::uint64_t OwnerCache::epoch() {
    std::lock_guard lock(mutex_);
    return epoch_;
}

void OwnerCache::remember(xcb_window_t window, std::int32_t pid, std::uint64_t epoch) {
    std::lock_guard lock(mutex_);
    if (epoch == epoch_) owners_[window] = pid;
}

void OwnerCache::onEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7F) != XCB_DESTROY_NOTIFY) return;
    std::lock_guard lock(mutex_);
    ++epoch_;
    owners_.clear();
}

}  // namespace pivora
