// A display's name in the slot engine's lines about whole displays.
#pragma once

#include <string>
#include <string_view>

#include "display/display_registry.h"

namespace pivora {

// The display's name in the registry; for a display it never named (one known only from
// saved registrations), the first 8 characters of its identifier after "display-", as
// the registry's slot names say it.
std::string displayLabel(const DisplayRegistry::State& state, std::string_view id);

}  // namespace pivora
