// A callback one thread installs and others call. It is called outside the lock, so that it
// may take locks of its own, and a call already under way may still see the previous one.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace pivora {

template <class... Args>
class HandlerSlot {
public:
    void set(std::function<void(Args...)> handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    // Does nothing while none is set.
    void operator()(Args... args) const {
        std::function<void(Args...)> handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        if (handler) handler(args...);
    }

private:
    mutable std::mutex mutex_;
    std::function<void(Args...)> handler_;
};

}  // namespace pivora
