// The event tap on X11: a connection and a thread of its own, made at start() (see
// X11TapSession for what it watches and how a wheel step is answered).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/event_tap.h"

namespace pivora {

class X11TapSession;

class X11EventTap final : public EventTap {
public:
    // `displayName` empty: $DISPLAY. Connects only at start().
    explicit X11EventTap(std::string displayName);
    ~X11EventTap() override;

    bool start(Handler handler, std::string& why) override;
    void stop() override;
    void setSwallowedModifiers(EventFlags modifiers) override;
    void closeContextMenu(std::function<void(bool closed)> done) override;

private:
    const std::string displayName_;
    std::mutex mutex_;  // guards the members below
    std::unique_ptr<X11TapSession> session_;
    std::thread thread_;
    EventFlags swallowed_ = 0;
};

}  // namespace pivora
