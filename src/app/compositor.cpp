// The compositing-manager check, on Qt's own X connection.
#include "app/compositor.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace pivora {
namespace {

struct FreeDeleter {
    void operator()(void* reply) const { std::free(reply); }
};

template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

// The screen Qt opened: the one $DISPLAY names, 0 when it names none.
int defaultScreen() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) return 0;
    std::free(host);
    return screen;
}

}  // namespace

bool compositorRunning() {
    // The offscreen platform answers as an X11 one too, with no connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return true;
    const std::string name = "_NET_WM_CM_S" + std::to_string(defaultScreen());
    // Only if the atom exists: no atom, no owner.
    const ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace pivora
