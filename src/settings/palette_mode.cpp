// The persisted names of the palette modes.
#include "settings/palette_mode.h"

#include "settings/enum_table.h"

namespace pivora {
namespace {

struct Row {
    PaletteMode value;
    std::string_view rawValue;
};

constexpr auto modes = enumTable<Row>({
    {PaletteMode::hidden, "hidden"},
    {PaletteMode::shown, "shown"},
});

}  // namespace

std::string_view rawValue(PaletteMode mode) { return modes.row(mode).rawValue; }

std::optional<PaletteMode> paletteModeFromRawValue(std::string_view raw) { return modes.fromRawValue(raw); }

}  // namespace pivora
