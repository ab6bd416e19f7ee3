// Fuzz target of the saved shortcut table: any bytes either fail to decode or give a table
// that encodes and decodes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/hot_key_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pivora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = decodeHotKeyTable(text);
    if (!decoded) return 0;
    const auto again = decodeHotKeyTable(encodeHotKeyTable(*decoded));
    if (!again || *again != *decoded) std::abort();
    return 0;
}
