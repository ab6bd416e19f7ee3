// Runs a block on a worker thread and waits for its result, as the tests do with the parts
// confined to the worker.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include "worker/ax_thread.h"

namespace pivora {

// Runs `work` on `worker` and returns its result. A block that does not end within
// `patience` ends the program: every later step would hang behind it.
template <typename Work>
auto runOnWorker(AXThread& worker, Work work, std::chrono::seconds patience = std::chrono::seconds(10))
    -> decltype(work()) {
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
    auto result = task->get_future();
    worker.async([task] { (*task)(); });
    if (result.wait_for(patience) != std::future_status::ready) {
        std::fprintf(stderr, "the worker did not finish a block within %lld s\n",
                     static_cast<long long>(patience.count()));
        std::abort();
    }
    return result.get();
}

}  // namespace pivora
