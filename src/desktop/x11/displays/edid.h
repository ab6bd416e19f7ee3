// The identity fields of an EDID block (VESA E-EDID 1.4, base block).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pivora {

struct EdidFacts {
    std::uint16_t vendor = 0;             // manufacturer id, bytes 8-9 big-endian
    std::uint16_t model = 0;              // product code, bytes 10-11 little-endian
    std::optional<std::uint32_t> serial;  // bytes 12-15 little-endian; 0 means none
    std::string productName;              // the 0xFC display descriptor, may be empty
};

// Nothing unless the bytes hold a whole base block with the EDID header.
std::optional<EdidFacts> parseEdid(std::span<const std::uint8_t> bytes);

}  // namespace pivora
