// Text order without a locale: Unicode scalar values after canonical normalisation, so a
// title typed in composed form sorts with the same title in decomposed form.
#pragma once

#include <string>
#include <string_view>

namespace pivora {

// The NFC form of UTF-8 text; each ill-formed sequence becomes U+FFFD.
std::string canonicalForm(std::string_view text);

}  // namespace pivora
