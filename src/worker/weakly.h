// A block that calls one method of an object while the object exists, and does nothing
// once it is gone: what hooks and delayed work hold instead of the object itself.
#pragma once

#include <functional>
#include <memory>

namespace pivora {

template <typename T>
std::function<void()> weakly(std::weak_ptr<T> object, void (T::*method)()) {
    return [object = std::move(object), method] {
        if (const auto self = object.lock()) (self.get()->*method)();
    };
}

}  // namespace pivora
