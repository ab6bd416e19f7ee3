// Whether a window is still a managed client, and whose, in flight: its attributes (the
// window exists), _NET_CLIENT_LIST (it is managed) and its owner go out together at
// construction. Send the reads about the window right after it and read the check last:
// replies come in order, so the check costs no round trip of its own.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/windows/x11_mirror.h"
#include "desktop/x11/windows/x11_owner.h"

namespace pivora {

class ClientCheck {
public:
    struct Result {
        bool exists = false;   // the window is there, managed or not
        bool managed = false;  // exists and is in _NET_CLIENT_LIST
        std::optional<std::int32_t> owner;
        // A managed client that `pid` owns.
        bool isClientOf(std::int32_t pid) const { return managed && owner == pid; }
    };

    // Asks the server.
    ClientCheck(X11Connection& connection, X11Mirror& mirror, xcb_window_t window);
    // The answer, known already.
    explicit ClientCheck(const Result& known) : known_(known), pending_(false) {}
    ClientCheck(ClientCheck&& other) noexcept;
    ClientCheck(const ClientCheck&) = delete;
    ClientCheck& operator=(const ClientCheck&) = delete;
    ClientCheck& operator=(ClientCheck&&) = delete;
    ~ClientCheck();

    // Reads the replies; call once. The owner of a managed window is told to the mirror.
    Result get();

private:
    xcb_connection_t* connection_ = nullptr;
    X11Mirror* mirror_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::uint64_t epoch_ = 0;
    xcb_get_window_attributes_cookie_t attributes_{};
    Result known_;
    bool pending_ = true;
    std::optional<PropertyRequest> clients_;
    std::optional<OwnerRequest> owner_;
};

}  // namespace pivora
