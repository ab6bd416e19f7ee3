// The owner pid of each client window seen managed, by XID. A window's owner cannot change
// while the window lives, and the XID of a destroyed window can come back for another
// client, so every DestroyNotify empties the cache: a managed client's end shows on root as
// the destruction of its frame, or of itself where the window manager gave it none.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace pivora {

class OwnerCache {
public:
    std::optional<std::int32_t> find(xcb_window_t window);

    // Taken before the requests that prove a window managed; remember() ignores an answer
    // that a DestroyNotify has overtaken since.
    std::uint64_t epoch();
    void remember(xcb_window_t window, std::int32_t pid, std::uint64_t epoch);

    // Event thread.
    void onEvent(const xcb_generic_event_t& event);

private:
    std::mutex mutex_;
    std::uint64_t epoch_ = 0;
    std::unordered_map<xcb_window_t, std::int32_t> owners_;
};

}  // namespace pivora
