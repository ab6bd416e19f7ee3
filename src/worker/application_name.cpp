// The application's name, else its process id.
#include "worker/application_name.h"

#include <optional>

namespace pivora {

std::string applicationName(Processes& processes, std::int32_t pid) {
    const std::optional<RunningApplication> app = processes.application(pid);
    return app && !app->localizedName.empty() ? app->localizedName : "pid " + std::to_string(pid);
}

}  // namespace pivora
