// What the slot engine and the parts of the program that work with it on the worker share:
// the worker thread, the desktop, the display registry, the log with its redactor, and the
// main thread's queue. A part that needs more takes this and adds its own.
#pragma once

#include <functional>

#include "desktop/desktop.h"
#include "display/display_registry.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "worker/ax_thread.h"

namespace pivora {

// All of it must outlive whoever holds it.
struct EngineServices {
    using PostToMain = std::function<void(std::function<void()>)>;

    AXThread& worker;
    Desktop& desktop;
    DisplayRegistry& displays;
    Log& log;
    LogRedactor& redactor;
    PostToMain postToMain;  // queues a block on the main thread
};

}  // namespace pivora
