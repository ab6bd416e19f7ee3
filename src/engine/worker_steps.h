// How the slot engine's parts reach the worker for their delayed steps and for reports
// that come on other threads: a step runs only while the engine that asked for it lives,
// and keeps it alive for as long as it runs.
#pragma once

#include <functional>
#include <memory>

#include "desktop/clock.h"
#include "worker/ax_thread.h"

namespace pivora {

class WorkerSteps {
public:
    // Posts a step to the worker; callable from any thread, also after the engine is gone.
    using Post = std::function<void(std::function<void()> step)>;

    // `worker` must outlive the owner.
    explicit WorkerSteps(AXThread& worker) : worker_(worker) {}
    WorkerSteps(const WorkerSteps&) = delete;
    WorkerSteps& operator=(const WorkerSteps&) = delete;

    // The object whose life the steps depend on. Set it before the first step: until
    // then, and once it is gone, steps are dropped.
    void bindTo(std::weak_ptr<const void> owner) { owner_ = std::move(owner); }

    // Runs the step on the worker after `delay`, behind what is queued by then.
    void after(Duration delay, std::function<void()> step) const;
    void after(double delaySeconds, std::function<void()> step) const { after(seconds(delaySeconds), std::move(step)); }

    Post poster() const;

private:
    AXThread& worker_;
    std::weak_ptr<const void> owner_;
};

}  // namespace pivora
