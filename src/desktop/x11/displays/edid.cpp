// Reading vendor, model, serial and product name out of an EDID base block.
#include "desktop/x11/displays/edid.h"

#include <algorithm>
#include <array>

#include "desktop/x11/connection/text_encoding.h"

namespace pivora {
namespace {

constexpr std::size_t baseBlockSize = 128;
constexpr std::array<std::uint8_t, 8> header{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t descriptorOffsets[] = {54, 72, 90, 108};
constexpr std::size_t descriptorSize = 18;
constexpr std::uint8_t productNameTag = 0xFC;

// A display descriptor's text: up to 13 bytes, ended by a line feed, padded with blanks.
std::string descriptorText(std::span<const std::uint8_t> descriptor) {
    std::string text;
    for (std::size_t i = 5; i < descriptorSize && descriptor[i] != 0x0A; ++i) {
        text += char(descriptor[i]);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return latin1ToUtf8(text);
}

}  // namespace

std::optional<EdidFacts> parseEdid(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < baseBlockSize || !std::equal(header.begin(), header.end(), bytes.begin())) {
        return std::nullopt;
    }
    EdidFacts facts;
    facts.vendor = std::uint16_t(bytes[8] << 8 | bytes[9]);
    facts.model = std::uint16_t(bytes[10] | bytes[11] << 8);
    const std::uint32_t serial = std::uint32_t(bytes[12]) | std::uint32_t(bytes[13]) << 8 |
                                 std::uint32_t(bytes[14]) << 16 | std::uint32_t(bytes[15]) << 24;
    if (serial != 0) facts.serial = serial;
    for (const std::size_t offset : descriptorOffsets) {
        const auto descriptor = bytes.subspan(offset, descriptorSize);
        // Display descriptors start with a zero pixel clock; byte 3 is the tag.
        if (descriptor[0] == 0 && descriptor[1] == 0 && descriptor[3] == productNameTag) {
            facts.productName = descriptorText(descriptor);
            break;
        }
    }
    return facts;
}

}  // namespace pivora
