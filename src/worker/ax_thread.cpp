// The worker thread: a queue drained by one std::thread, delayed posting through the
// injected scheduler.
#include "worker/ax_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>

namespace pivora {

namespace {

// Linux limits thread names to 16 bytes including the terminating zero.
constexpr std::size_t osNameLength = 15;

}  // namespace

struct AXThread::Shared {
    std::recursive_mutex access;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool running = false;
    bool stopping = false;
    bool ended = false;  // the thread has left its loop

    // Queues the block unless the thread is stopping; a dropped block is destroyed
    // outside the lock, since its captures may post again. Notifies under the lock: once
    // the block is taken it may destroy the thread, and this state with it.
    void post(std::function<void()> block) {
        std::unique_lock lock(mutex);
        if (stopping) {
            lock.unlock();
            return;
        }
        queue.push_back(std::move(block));
        changed.notify_all();
    }

    void run(const std::string& osName) {
        pthread_setname_np(pthread_self(), osName.c_str());
        std::unique_lock lock(mutex);
        running = true;
        changed.notify_all();
        for (;;) {
            changed.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) {
                ended = true;
                changed.notify_all();
                return;
            }
            std::function<void()> block = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            {
                std::lock_guard hold(access);
                block();
                block = nullptr;  // captures go while `access` is still held, before the queue lock is taken again
            }
            lock.lock();
        }
    }
};

AXThread::AXThread(std::string name, Scheduler& scheduler)
    : name_(std::move(name)), scheduler_(scheduler), shared_(std::make_shared<Shared>()) {}

void AXThread::stop() { stopWithin(std::nullopt); }

bool AXThread::stop(Duration bound) { return stopWithin(bound); }

bool AXThread::stopWithin(std::optional<Duration> bound) {
    std::deque<std::function<void()>> dropped;
    bool ended = true;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stopping = true;
        dropped.swap(shared_->queue);
        shared_->changed.notify_all();
        if (thread_.joinable() && !isCurrent() && bound)
            ended = shared_->changed.wait_for(lock, *bound, [this] { return shared_->ended; });
    }
    if (!thread_.joinable()) return true;
    // Destroyed by one of its own blocks: that block is still running, so the thread
    // cannot be joined; it ends by itself when the block returns. One that outlasts the
    // bound is left to run on, holding what it shares with us.
    if (isCurrent() || !ended) {
        thread_.detach();
    } else {
        thread_.join();
    }
    // `dropped` goes last, after the running block has finished.
    return ended;
}

void AXThread::start() {
    std::unique_lock lock(shared_->mutex);
    if (thread_.joinable() || shared_->stopping) return;
    // The new thread needs the lock before it runs anything, so thread_ is set by then.
    thread_ = std::thread([shared = shared_, osName = name_.substr(0, osNameLength)] { shared->run(osName); });
    shared_->changed.wait(lock, [this] { return shared_->running; });
}

void AXThread::async(std::function<void()> block) { shared_->post(std::move(block)); }

void AXThread::after(Duration delay, std::function<void()> block) {
    scheduler_.schedule(delay, [weak = std::weak_ptr<Shared>(shared_), block = std::move(block)]() mutable {
        if (const auto shared = weak.lock()) shared->post(std::move(block));
    });
}

bool AXThread::isCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

std::recursive_mutex& AXThread::access() { return shared_->access; }

}  // namespace pivora
