// Decoding X's Compound Text (the COMPOUND_TEXT type of ICCCM 2.7.1), in which Xlib stores a
// text that Latin-1 cannot hold: ISO 2022 with the character sets of X's Compound Text
// Encoding designated into G0 and G1, and extended segments in a named encoding.
#pragma once

#include <string>
#include <string_view>

namespace pivora {

// The text as UTF-8. A byte that no designated set explains, and a set this decoder does
// not know, become U+FFFD; direction marks are dropped, as are controls but tab and newline.
std::string compoundTextToUtf8(std::string_view text);

}  // namespace pivora
