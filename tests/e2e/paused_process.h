// Stopping a process for a while, the window manager's above all: a test's way to make a
// desktop answer late or not at all.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {

// The window manager's process, as the X-Resource extension names the client that owns its
// check window (EWMH _NET_SUPPORTING_WM_CHECK).
inline std::optional<pid_t> windowManagerPid() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(connection, &xcb_disconnect);
    if (xcb_connection_has_error(connection)) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr));
    if (!atom) return std::nullopt;
    const Reply<xcb_get_property_reply_t> check(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!check || xcb_get_property_value_length(check.get()) != 4) return std::nullopt;
    const xcb_res_client_id_spec_t spec{*static_cast<const xcb_window_t*>(xcb_get_property_value(check.get())),
                                        XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const Reply<xcb_res_query_client_ids_reply_t> ids(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr));
    if (!ids) return std::nullopt;
    for (auto id = xcb_res_query_client_ids_ids_iterator(ids.get()); id.rem > 0; xcb_res_client_id_value_next(&id)) {
        if ((id.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(id.data) == 1) {
            return pid_t(*xcb_res_client_id_value_value(id.data));
        }
    }
    return std::nullopt;
}

// Stops a process until it goes out of scope. A process stopped while it holds the X server
// grabbed (a window manager taking a new window) would leave every other client waiting, so
// it is stopped only where the server answers another client then; else it runs on until
// the server answers again and is stopped anew, a bounded number of times.
class Paused {
public:
    explicit Paused(pid_t pid) : pid_(pid) {
        // Connected first: the server may not take a new client while it is grabbed.
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(connection, &xcb_disconnect);
        for (int attempt = 0; attempt < 20; ++attempt) {
            ::kill(pid_, SIGSTOP);
            if (xcb_connection_has_error(connection) || answers(connection, std::chrono::milliseconds(500))) return;
            ::kill(pid_, SIGCONT);
            answers(connection, std::chrono::seconds(5));
        }
    }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;
    ~Paused() { ::kill(pid_, SIGCONT); }

private:
    // Whether the server answers a round trip within `bound`.
    static bool answers(xcb_connection_t* connection, std::chrono::milliseconds bound) {
        const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
        xcb_flush(connection);
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        if (::poll(&ready, 1, int(bound.count())) <= 0) return false;
        // The reply is in, or on its way in whole: reading it does not wait on the server.
        std::free(xcb_get_input_focus_reply(connection, cookie, nullptr));
        return true;
    }

    pid_t pid_;
};

}  // namespace pivora
