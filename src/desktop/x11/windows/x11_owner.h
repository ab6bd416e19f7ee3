// Who owns a window, in flight like PropertyRequest: the request goes out at construction,
// the reply is read on first use, a reply never read is discarded.
#pragma once

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/x11/connection/x11_atoms.h"
#include "desktop/x11/connection/x11_property.h"

namespace pivora {

// The X-Resource extension's local client pids: of the client that owns `resource` (any of
// its ids, named from the id alone, also after that resource is destroyed), or of every
// client when `resource` is 0. Nothing is sent when the server lacks the extension.
class ClientPidsRequest {
public:
    ClientPidsRequest(xcb_connection_t* connection, std::uint32_t resource);
    ClientPidsRequest(ClientPidsRequest&& other) noexcept;
    ClientPidsRequest(const ClientPidsRequest&) = delete;
    ClientPidsRequest& operator=(const ClientPidsRequest&) = delete;
    ClientPidsRequest& operator=(ClientPidsRequest&&) = delete;
    ~ClientPidsRequest();

    // Reads the reply; call once. Empty without the extension or on an error (no such client).
    std::vector<std::int32_t> get();
    // False when the server lacks the extension.
    bool sent() const { return cookie_.has_value(); }

private:
    xcb_connection_t* connection_;
    std::optional<xcb_res_query_client_ids_cookie_t> cookie_;
};

// A window's owner: the X-Resource pid of its client (it also knows clients that set no
// _NET_WM_PID, Tk for one), else _NET_WM_PID. Every request costs the server ~1-2 us, so
// _NET_WM_PID is asked along only without the extension, and afterwards, in a round trip
// of its own, for a client the extension cannot name (one not on this machine).
class OwnerRequest {
public:
    OwnerRequest(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t window);

    // Reads the replies; call once.
    std::optional<std::int32_t> get();

private:
    void requestNetWmPid();

    xcb_connection_t* connection_;
    xcb_atom_t netWmPidAtom_;
    xcb_window_t window_;
    ClientPidsRequest resources_;
    std::optional<PropertyRequest> netWmPid_;
};

}  // namespace pivora
