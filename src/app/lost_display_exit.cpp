// The atexit hook behind LostDisplayExit.
#include "app/lost_display_exit.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <utility>

namespace pivora {
namespace {

// The stop to run at exit(); empty while disarmed. Main thread only.
std::function<void()>& armedStop() {
    static std::function<void()>* const stop = new std::function<void()>();
    return *stop;
}

bool hookRegistered = false;

extern "C" void stopBeforeStatics() {
    std::function<void()> stop = std::exchange(armedStop(), nullptr);
    if (!stop) return;
    stop();
    // What exit() would do next destroys what other threads of Qt's may still touch.
    ::_exit(1);
}

extern "C" void onBrokenPipe(int) {}

}  // namespace

LostDisplayExit::LostDisplayExit(std::function<void()> stop) {
    armedStop() = std::move(stop);
    // Registered at the arming, after every static the program has made so far: exit()
    // calls it before their destructors.
    if (!hookRegistered) hookRegistered = std::atexit(stopBeforeStatics) == 0;
}

LostDisplayExit::~LostDisplayExit() { armedStop() = nullptr; }

void LostDisplayExit::survivePipeBreaks() {
    struct sigaction action {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace pivora
