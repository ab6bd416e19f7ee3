// An X server of a test's own with no window manager on it, as early at login.
#pragma once

#include <sys/types.h>

#include <string>

namespace pivora {

class BareXServer {
public:
    // Starts Xvfb on a free display and waits until it takes connections.
    BareXServer();
    ~BareXServer();
    BareXServer(const BareXServer&) = delete;
    BareXServer& operator=(const BareXServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }
    // 0 when the server did not start.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace pivora
