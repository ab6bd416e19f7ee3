// A thread with its own queue that runs posted blocks one at a time, in arrival order.
// The slot engine and all accessibility work run on one; the event tap on another.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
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
    ~AXThread();  // stops after the running block; blocks not yet run are dropped

    // Starts the thread and returns once its queue takes blocks.
    void start();

    // Queues a block and returns at once. A block posted from the thread itself runs
    // after the current one has finished.
    void async(std::function<void()> block);

    // After `delay`, queues the block as async does: it runs behind everything already
    // queued when the delay ran out.
    void after(Duration delay, std::function<void()> block);
    void after(double delaySeconds, std::function<void()> block) { after(seconds(delaySeconds), std::move(block)); }

    // Whether the calling thread is this one.
    bool isCurrent() const;

    const std::string& name() const { return name_; }

    // Held by the thread for the whole run of each block.
    std::recursive_mutex& access() { return access_; }

private:
    void run();

    const std::string name_;
    Scheduler& scheduler_;
    std::recursive_mutex access_;
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::function<void()>> queue_;
    bool started_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pivora
