// A decision that must see the desktop as it is now (a switch, a liveness pass): while its
// scope lives on the calling thread, a backend that mirrors the desktop catches up with it
// once, at the decision's first read, and answers the later reads from that state.
#pragma once

#include <functional>
#include <utility>

namespace pivora {

class Decision {
public:
    Decision() = default;
    explicit Decision(std::function<void()> end) : end_(std::move(end)) {}
    Decision(Decision&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Decision(const Decision&) = delete;
    Decision& operator=(const Decision&) = delete;
    Decision& operator=(Decision&&) = delete;
    ~Decision() {
        if (end_) end_();
    }

private:
    std::function<void()> end_;
};

}  // namespace pivora
