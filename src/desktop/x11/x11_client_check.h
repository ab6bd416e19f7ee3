// Whether a window is still a managed client, and whose, in flight: its attributes (the
// window exists), _NET_CLIENT_LIST (it is managed) and its owner go out together at
// construction. Send the reads about the window right after it and read the check last:
// replies come in order, so the check costs no round trip of its own.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "desktop/x11/x11_connection.h"
#include "desktop/x11/x11_owner.h"
#include "desktop/x11/x11_owner_cache.h"
#include "desktop/x11/x11_property.h"

namespace pivora {

class ClientCheck {
public:
    ClientCheck(X11Connection& connection, OwnerCache& owners, xcb_window_t window);
    ClientCheck(ClientCheck&& other) noexcept;
    ClientCheck(const ClientCheck&) = delete;
    ClientCheck& operator=(const ClientCheck&) = delete;
    ClientCheck& operator=(ClientCheck&&) = delete;
    ~ClientCheck();

    struct Result {
        bool exists = false;   // the window is there, managed or not
        bool managed = false;  // exists and is in _NET_CLIENT_LIST
        std::optional<std::int32_t> owner;
        // A managed client that `pid` owns.
        bool isClientOf(std::int32_t pid) const { return managed && owner == pid; }
    };
    // Reads the replies; call once. The owner of a managed window goes into the cache.
    Result get();

private:
    xcb_connection_t* connection_;
    OwnerCache& owners_;
    const xcb_window_t window_;
    const std::uint64_t epoch_;
    xcb_get_window_attributes_cookie_t attributes_;
    bool pending_ = true;
    PropertyRequest clients_;
    OwnerRequest owner_;
};

}  // namespace pivora
