// A slot manager on the simulated desktop, as the shell drives it; the tests arrange and
// inspect its model.
#pragma once

#include <memory>

#include "engine/slot_manager.h"
#include "sim_engine_fixture.h"

namespace pivora {

class SlotEngineFixture : public SimEngineFixture {
protected:
    SlotEngineFixture() {
        manager = SlotManager::create({worker, desktop, registry, log, redactor, postToMain()});
        manager->model().onSnapshot = snapshotCollector();
    }

    ~SlotEngineFixture() override {
        onWorker([] {});  // nothing of the test still runs there
        manager.reset();
    }

    SlotModel& model() override { return manager->model(); }

    std::shared_ptr<SlotManager> manager;
};

}  // namespace pivora
