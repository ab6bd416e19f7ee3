// Fuzz target of the restore-candidates decoder: any bytes either fail to decode or give
// a value that encodes, decodes back to itself and encodes to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/restore_candidates_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pivora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = decodeRestoreCandidates(text);
    if (!decoded) return 0;
    // A decoded document holds only finite numbers and valid UTF-8, so it always encodes.
    const auto encoded = encodeRestoreCandidates(*decoded);
    if (!encoded) std::abort();
    const auto again = decodeRestoreCandidates(*encoded);
    if (!again || !(*again == *decoded)) std::abort();
    if (encodeRestoreCandidates(*again) != encoded) std::abort();
    return 0;
}
