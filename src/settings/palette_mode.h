// Whether the display palette is on screen; persisted as "shown" or "hidden".
#pragma once

#include <optional>
#include <string_view>

namespace pivora {

enum class PaletteMode { hidden, shown };

std::string_view rawValue(PaletteMode mode);
// Exact, case-sensitive match of a raw value; none otherwise.
std::optional<PaletteMode> paletteModeFromRawValue(std::string_view raw);

}  // namespace pivora
