// Ownership of xcb replies: each reply lives in one unique_ptr that frees it.
#pragma once

#include <cstdlib>
#include <memory>

namespace pivora {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace pivora
