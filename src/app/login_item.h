// Start at login, through an entry in the user's autostart folder. The program never adds
// the entry on its own: at launch it only reads and logs the state, and it changes it when
// the user asks. No Qt; main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pivora {

class Log;

class LoginItem {
public:
    // A Linux session starts whatever entry the autostart folder holds; there is no step in
    // which the system waits for the user to approve it, so no state for one.
    enum class State { off, on };
    // What the autostart folder says, named in the log by describe().
    enum class Status { notRegistered, enabled };

    struct Place {
        std::filesystem::path file;  // the entry
        std::string executable;      // the program it starts: an absolute path
    };
    // $XDG_CONFIG_HOME/autostart/ostrel.desktop (~/.config when the variable is unset or
    // relative) and the running program.
    static Place defaultPlace();

    LoginItem(Place place, Log& log);

    // As of the last refresh(); off until the first.
    State state() const { return state_; }
    // Why the last setEnabled() failed, for the user; none when it succeeded.
    const std::optional<std::string>& lastError() const { return lastError_; }

    // Read now: enabled while the entry is a file and not marked Hidden.
    Status status() const;
    // Reads the status into state(), logging "LOGIN ITEM: status=<name>" when that changes.
    void refresh();
    // Writes the entry (true) or, while it is enabled, removes it (false); logs the outcome,
    // keeps the failure in lastError() and refreshes.
    void setEnabled(bool enable);
    // The launch line, which says that launching changed nothing.
    void logLaunchStatus();

    static std::string_view describe(Status status);

private:
    struct Failure {
        std::string summary;  // for the user
        std::string detail;   // for the log
    };

    std::optional<Failure> writeEntry() const;
    std::optional<Failure> removeEntry() const;

    const Place place_;
    Log& log_;
    State state_ = State::off;
    std::optional<std::string> lastError_;
};

}  // namespace pivora
