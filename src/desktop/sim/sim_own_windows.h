// The simulated display server composes every window, as offscreen Qt does, and keeps the
// stacking requests for tests to read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "desktop/own_windows.h"

namespace pivora {

class SimOwnWindows final : public OwnWindows {
public:
    struct OrderBelow {
        std::uint32_t window = 0;
        std::optional<std::uint32_t> sibling;
        friend bool operator==(const OrderBelow&, const OrderBelow&) = default;
    };
    // The same request with detail Above.
    using OrderAbove = OrderBelow;

    bool compositorRunning() override { return true; }

    bool setKeepAbove(std::uint32_t window, bool above) override {
        keptAbove[window] = above;
        return true;
    }

    bool orderBelow(std::uint32_t window, std::optional<std::uint32_t> sibling) override {
        orderedBelow.push_back({window, sibling});
        return true;
    }

    bool orderAbove(std::uint32_t window, std::uint32_t sibling) override {
        orderedAbove.push_back({window, sibling});
        return true;
    }

    void keepOrderedAbove(std::uint32_t upper, std::uint32_t lower) override { keptOrdered = OrderAbove{upper, lower}; }

    bool showOnEveryDesktop(std::uint32_t window) override {
        onEveryDesktop.push_back(window);
        return true;
    }

    // The last keep-above state asked for each window.
    std::map<std::uint32_t, bool> keptAbove;
    // Every order-below request, oldest first.
    std::vector<OrderBelow> orderedBelow;
    // Every order-above request, oldest first.
    std::vector<OrderAbove> orderedAbove;
    // The pair last kept in order, the upper first.
    std::optional<OrderAbove> keptOrdered;
    // The windows marked to show on every desktop.
    std::vector<std::uint32_t> onEveryDesktop;
};

}  // namespace pivora
