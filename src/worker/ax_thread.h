// A thread with its own queue that runs posted blocks one at a time, in arrival order.
// The slot engine and all accessibility work run on one; the event tap on another.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "desktop/clock.h"

namespace pivora {

class AXThread {
public:
    // `name` is the log name ("PivoraPoC.AX"); the OS thread name is cut to 15 bytes.
    AXThread(std::string name, Scheduler& scheduler);
    AXThread(const AXThread&) = delete;
    AXThread& operator=(const AXThread&) = delete;
    ~AXThread() { stop(); }

    // Stops after the running block; blocks not yet run are dropped, and later ones too.
    void stop();
    // The same, waiting at most `bound` for the running block: false when it still runs
    // then, and the thread is left to finish it on its own.
    bool stop(Duration bound);

    // Starts the thread and returns once its queue takes blocks.
    void start();

    // Queues a block and returns at once. A block posted from the thread itself runs
    // after the current one has finished. Once the thread is destroyed, blocks are dropped.
    void async(std::function<void()> block);

    // After `delay`, queues the block as async does: it runs behind everything already
    // queued when the delay ran out. A delay that runs out after the thread is gone drops
    // the block.
    void after(Duration delay, std::function<void()> block);
    void after(double delaySeconds, std::function<void()> block) { after(seconds(delaySeconds), std::move(block)); }

    // Whether the calling thread is this one.
    bool isCurrent() const;

    const std::string& name() const { return name_; }

    // Held by the thread for the whole run of each block.
    std::recursive_mutex& access();

private:
    bool stopWithin(std::optional<Duration> bound);

    // The queue, its lock and `access`: owned jointly by this object, the running thread
    // and (weakly) by delayed tasks still waiting in the scheduler, so that each of them
    // may outlive the others.
    struct Shared;

    const std::string name_;
    Scheduler& scheduler_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace pivora
