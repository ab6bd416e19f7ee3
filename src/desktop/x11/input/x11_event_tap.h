// The event tap on X11: a connection and a thread of its own, made at start() (see
// X11TapSession for what it watches and how a wheel step is answered), and a second thread
// that closes context menus.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/event_tap.h"
#include "desktop/x11/input/x11_context_menu.h"

namespace pivora {

class X11ContextMenuThread;
class X11TapSession;

class X11EventTap final : public EventTap {
public:
    // `displayName` empty: $DISPLAY. Connects only at start(). Context menus are closed by
    // x11ContextMenuCloser unless `closer` is given.
    explicit X11EventTap(std::string displayName, ContextMenuCloser closer = {});
    ~X11EventTap() override;

    bool start(Handler handler, std::string& why) override;
    void stop() override;
    void setSwallowedModifiers(EventFlags modifiers) override;
    void closeContextMenu(std::function<void(const ContextMenuClosing& closing)> done) override;

private:
    const std::string displayName_;
    const ContextMenuCloser closer_;
    std::mutex mutex_;  // guards the members below
    std::unique_ptr<X11TapSession> session_;
    std::thread thread_;
    std::unique_ptr<X11ContextMenuThread> menus_;
    EventFlags swallowed_ = 0;
};

}  // namespace pivora
