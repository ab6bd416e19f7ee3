// Where the connected displays' facts come from and what is odd about them, written to the
// log once while it lasts.
#pragma once

#include <string>
#include <vector>

namespace pivora {

class Log;

// The displays are read again on every keyboard-target flash; unchanged facts would write
// the same warnings each time. Kept by whoever reads the displays, on one thread.
class DisplayWarnings {
public:
    explicit DisplayWarnings(Log& log) : log_(log) {}

    // Writes each of `warnings` that the previous report did not have, in order.
    void report(const std::vector<std::string>& warnings);

private:
    Log& log_;
    std::vector<std::string> reported_;
};

}  // namespace pivora
