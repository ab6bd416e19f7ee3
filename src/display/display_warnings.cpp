// Writing the display warnings once per change.
#include "display/display_warnings.h"

#include <algorithm>

#include "log/log.h"

namespace pivora {

void DisplayWarnings::report(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        if (std::ranges::find(reported_, warning) == reported_.end()) log_.write(warning);
    }
    // Only the last report counts: a warning that went away and comes back is news again.
    reported_ = warnings;
}

}  // namespace pivora
