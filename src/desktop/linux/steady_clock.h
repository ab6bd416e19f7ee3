// The real monotonic clock.
#pragma once

#include "desktop/clock.h"

namespace pivora {

class SteadyClock final : public Clock {
public:
    SteadyTime now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace pivora
