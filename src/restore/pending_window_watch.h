// The destroyed watch of the saved windows kept for later: a window that closes while its
// program runs becomes a restore candidate at once, as the end of its process makes it one.
// Confined to the worker thread; the desktop reports on its own threads.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/element.h"

namespace pivora {

class PendingWindowWatch {
public:
    // `onDestroyed` runs on a desktop thread, once per watched window destroyed.
    PendingWindowWatch(Accessibility& accessibility, std::function<void()> onDestroyed);
    ~PendingWindowWatch();  // stops every watch
    PendingWindowWatch(const PendingWindowWatch&) = delete;
    PendingWindowWatch& operator=(const PendingWindowWatch&) = delete;

    // Watches these windows from now on, and no others; one already gone is not watched.
    void watchOnly(const std::vector<Element>& windows);

private:
    Accessibility& accessibility_;
    std::function<void()> onDestroyed_;
    std::unordered_map<Element, Accessibility::ObserverId> observers_;
};

}  // namespace pivora
