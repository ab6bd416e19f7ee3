// The end of the program when the X server goes (a logout, a killed server). Qt ends the
// process with exit(1) from inside its event loop then: its xcb event dispatch does when the
// connection broke, and so does Xlib's I/O error handler that Qt installs. exit() would run
// the static destructors while the worker still prunes the windows of the clients ending
// with the server. While armed, that exit becomes an ordered stop on the thread that called
// exit(), and the process ends with status 1 before anything static is destroyed.
#pragma once

#include <functional>

namespace pivora {

class LostDisplayExit {
public:
    // Arms the stop; one at a time per process. Armed late, just before the event loop:
    // statics made after the arming would be destroyed before the stop runs.
    explicit LostDisplayExit(std::function<void()> stop);
    LostDisplayExit(const LostDisplayExit&) = delete;
    LostDisplayExit& operator=(const LostDisplayExit&) = delete;
    // Disarms: an exit() after the ordered end is an ordinary one.
    ~LostDisplayExit();

    // A write to a connection the server closed fails with EPIPE instead of ending the
    // process. Handled, not ignored: programs we start get the default action back.
    static void survivePipeBreaks();
};

}  // namespace pivora
