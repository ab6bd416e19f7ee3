/*
 * Compares the requested windows with the observers held and changes only the difference, so
 * repeated calls leave existing watches alone.
 */
#include "restore/pending_window_watch.h"

#include <algorithm>

namespace pivora {

PendingWindowWatch::PendingWindowWatch(Accessibility& accessibility, std::function<void()> onDestroyed)
    : accessibility_(accessibility), onDestroyed_(std::move(onDestroyed)) {}

PendingWindowWatch::~PendingWindowWatch() { watchOnly({}); }

void PendingWindowWatch::watchOnly(const std::vector<Element>& windows) {
    std::erase_if(observers_, [&](const auto& watched) {
        if (std::find(windows.begin(), windows.end(), watched.first) != windows.end()) return false;
        accessibility_.removeObserver(watched.second);
        return true;
    });
    for (const Element& window : windows) {
        if (observers_.contains(window)) continue;
        // The callback captures its own copy of the function, so a report on a desktop thread
        // reads no member of this object.
        const Accessibility::ObserverId id =
            accessibility_.observeDestroyed(window, [onDestroyed = onDestroyed_](const Element&) { onDestroyed(); });
        // An id of 0 is not stored, so a later call that lists the window tries again.
        if (id != 0) observers_.emplace(window, id);
    }
}

}  // namespace pivora
