// Whether the display palette is on screen; persisted as "shown" or "hidden".
#pragma once

#include <string_view>

namespace pivora {

enum class PaletteMode { hidden, shown };

constexpr std::string_view rawValue(PaletteMode mode) { return mode == PaletteMode::shown ? "shown" : "hidden"; }

}  // namespace pivora
