// The watch's thread: it waits on the connection's socket and on its stop event, and reads
// whatever comes so that xcb notices the end of the connection.
#include "desktop/x11/connection/display_loss_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace pivora {

DisplayLossWatch::DisplayLossWatch(const std::string& displayName, std::function<void()> lost)
    : lost_(std::move(lost)) {
    connection_ = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
    if (xcb_connection_has_error(connection_) || stopEvent_ < 0) {
        lost_();
        return;
    }
    thread_ = std::thread([this] { watch(); });
}

DisplayLossWatch::~DisplayLossWatch() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopEvent_, &one, sizeof one);
        thread_.join();
    }
    if (stopEvent_ >= 0) ::close(stopEvent_);
    xcb_disconnect(connection_);
}

void DisplayLossWatch::watch() {
    pollfd descriptors[] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    for (;;) {
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (descriptors[1].revents != 0) return;
        // Nothing is selected on this connection: what comes is an error or the end.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
        if (xcb_connection_has_error(connection_)) {
            lost_();
            return;
        }
    }
}

}  // namespace pivora
