// What the defaults saver program and the test that kills it agree on.
#pragma once

#include <cstddef>

namespace pivora {

inline constexpr const char* saverKey = "registrations";
// Some 100 KiB: a document the kernel writes in more than one piece.
inline constexpr std::size_t saverCopies = 20000;

}  // namespace pivora
