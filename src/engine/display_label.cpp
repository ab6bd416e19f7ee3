// A display's name for the engine's log lines.
#include "engine/display_label.h"

namespace pivora {

namespace {

constexpr std::size_t shortIDLength = 8;

}  // namespace

std::string displayLabel(const DisplayRegistry::State& state, std::string_view id) {
    if (const auto named = state.names.find(id); named != state.names.end()) return named->second;
    std::string_view distinct = id;
    if (distinct.starts_with("display-")) distinct.remove_prefix(std::string_view("display-").size());
    // Characters, not bytes: an identifier can carry a monitor's UTF-8 name.
    std::size_t end = 0;
    for (std::size_t seen = 0; end < distinct.size(); ++end) {
        const bool startsCharacter = (static_cast<unsigned char>(distinct[end]) & 0xC0) != 0x80;
        if (startsCharacter && seen++ == shortIDLength) break;
    }
    return std::string(distinct.substr(0, end));
}

}  // namespace pivora
