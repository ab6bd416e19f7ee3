// Fuzz target of the saved-registrations decoder: any bytes either fail to decode or give
// a value that encodes, decodes back to itself and encodes to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/saved_registrations_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pivora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = decodeSavedRegistrations(text);
    if (!decoded) return 0;
    // A decoded document holds only finite numbers and valid UTF-8, so it always encodes.
    const auto encoded = encodeSavedRegistrations(*decoded);
    if (!encoded) std::abort();
    const auto again = decodeSavedRegistrations(*encoded);
    if (!again || !(*again == *decoded)) std::abort();
    if (encodeSavedRegistrations(*again) != encoded) std::abort();
    return 0;
}
