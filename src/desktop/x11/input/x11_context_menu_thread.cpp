// One closing at a time, in the order asked.
#include "desktop/x11/input/x11_context_menu_thread.h"

#include <pthread.h>

#include <utility>

namespace pivora {

// thread_ is declared last, so the closer, queue, mutex and condition variable that run() uses
// exist before the thread starts.
X11ContextMenuThread::X11ContextMenuThread(ContextMenuCloser closer)
    : closer_(std::move(closer)), thread_([this] { run(); }) {}

X11ContextMenuThread::~X11ContextMenuThread() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex: otherwise the change could fall between run()'s check and its
        // sleep, the wake-up would be lost and join() would hang.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void X11ContextMenuThread::close(const ContextMenuTarget& target, std::function<void(const ContextMenuClosing&)> done) {
    {
        std::lock_guard lock(mutex_);
        queued_.push_back({target, std::move(done)});
    }
    wake_.notify_one();
}

void X11ContextMenuThread::run() {
    pthread_setname_np(pthread_self(), "PivoraPoC.Menu");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        if (stopping_) return;
        Closing closing = std::move(queued_.front());
        queued_.pop_front();
        // Unlocked while the closer and `done` run, so close() can queue more meanwhile, even from
        // inside `done`.
        lock.unlock();
        closing.done(closer_(closing.target));
        lock.lock();
    }
}

}  // namespace pivora
