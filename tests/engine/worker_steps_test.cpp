// The slot engine's steps on its worker run only while the engine that asked for them
// lives, also when they are posted from elsewhere after their WorkerSteps is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/sim/virtual_clock.h"
#include "engine/worker_steps.h"
#include "support/on_worker.h"
#include "worker/ax_thread.h"

namespace pivora {
namespace {

TEST(WorkerStepsTest, StepsRunOnlyWhileTheirOwnerLives) {
    VirtualClock clock;
    auto worker = std::make_unique<AXThread>("PivoraPoC.AX", clock);
    worker->start();
    std::vector<std::string> ran;  // worker thread
    auto owner = std::make_shared<int>(0);
    WorkerSteps::Post post;
    {
        WorkerSteps unbound(*worker);
        unbound.after(0.0, [&] { ran.push_back("before any owner"); });

        WorkerSteps steps(*worker);
        steps.bindTo(owner);
        steps.after(0.5, [&] { ran.push_back("delayed, owner alive"); });
        steps.after(1.0, [&] { ran.push_back("delayed, due after the owner is gone"); });
        post = steps.poster();
        post([&] { ran.push_back("posted, owner alive"); });
    }
    clock.advance(seconds(0.5));
    runOnWorker(*worker, [] {});

    owner.reset();
    post([&] { ran.push_back("posted, owner gone"); });
    clock.advance(seconds(1.0));

    EXPECT_EQ(runOnWorker(*worker, [&] { return ran; }),
              (std::vector<std::string>{"posted, owner alive", "delayed, owner alive"}));

    // A report that comes after the owner and then its worker went does not reach for the
    // worker.
    worker.reset();
    post([&] { ran.push_back("posted, worker gone"); });
}

}  // namespace
}  // namespace pivora
