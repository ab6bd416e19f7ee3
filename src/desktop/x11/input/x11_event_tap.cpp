// Starting and stopping the tap's session and threads, and handing work over to them.
#include "desktop/x11/input/x11_event_tap.h"

#include <utility>

#include "desktop/x11/input/x11_context_menu_thread.h"
#include "desktop/x11/input/x11_tap_session.h"

namespace pivora {

X11EventTap::X11EventTap(std::string displayName, ContextMenuCloser closer)
    : displayName_(std::move(displayName)), closer_(closer ? std::move(closer) : x11ContextMenuCloser(displayName_)) {}

X11EventTap::~X11EventTap() { stop(); }

bool X11EventTap::start(Handler handler, std::string& why) {
    std::lock_guard lock(mutex_);
    if (session_) return true;
    session_ = X11TapSession::open(displayName_, std::move(handler), swallowed_, why);
    if (!session_) return false;
    menus_ = std::make_unique<X11ContextMenuThread>(closer_);
    thread_ = std::thread([session = session_.get()] { session->run(); });
    return true;
}

void X11EventTap::stop() {
    std::unique_lock lock(mutex_);
    if (!session_) return;
    session_->stop();
    std::thread thread = std::move(thread_);
    std::unique_ptr<X11TapSession> session = std::move(session_);
    std::unique_ptr<X11ContextMenuThread> menus = std::move(menus_);
    // The thread may be handing work to us (closeContextMenu from the handler): not under
    // the lock.
    lock.unlock();
    thread.join();
}

void X11EventTap::setSwallowedModifiers(EventFlags modifiers) {
    std::lock_guard lock(mutex_);
    swallowed_ = modifiers;
    if (session_) session_->post([modifiers](X11TapSession& session) { session.setSwallowed(modifiers); });
}

void X11EventTap::closeContextMenu(std::function<void(const ContextMenuClosing& closing)> done) {
    std::unique_lock lock(mutex_);
    if (!session_) {
        lock.unlock();
        done({});
        return;
    }
    // The press is read now, on the caller's thread (the handler's, as a rule): a press
    // the tap reads later belongs to another gesture.
    menus_->close(session_->contextMenuTarget(), std::move(done));
}

}  // namespace pivora
