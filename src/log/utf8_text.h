// UTF-8 repair and character counting for log text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pivora {

// `text` with each ill-formed UTF-8 sequence (each maximal subpart, as Unicode's chapter 3
// recommends) replaced by U+FFFD; well-formed text comes back unchanged.
std::string validUtf8(std::string_view text);

// Characters as a reader counts them: code points, leaving out combining marks, variation
// selectors, emoji skin-tone modifiers, tag characters, ZWJ and the code point a ZWJ joins on.
// Ill-formed sequences count one each.
std::size_t perceivedLength(std::string_view text);

}  // namespace pivora
