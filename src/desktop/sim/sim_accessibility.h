// The simulated desktop's accessibility face: attributes, actions and destroyed
// observers over the sim's model, with the window-manager quirks applied.
#pragma once

#include "desktop/accessibility.h"
#include "desktop/clock.h"
#include "desktop/handler_slot.h"
#include "desktop/sim/sim_state.h"

namespace pivora {

class SimAccessibility final : public Accessibility {
public:
    // Late effects are scheduled on `scheduler`.
    SimAccessibility(SimState& state, Scheduler& scheduler) : state_(state), scheduler_(scheduler) {}

    bool isTrusted() override;
    void setTrustChangedHandler(std::function<void()> handler) override { trustChanged_.set(std::move(handler)); }
    // Access has been granted: runs the handler on the calling thread.
    void trustGranted() { trustChanged_(); }
    void setWindowClassChangedHandler(std::function<void(const Element& window)> handler) override {
        classChanged_.set(std::move(handler));
    }
    // A window's class has changed: runs the handler on the calling thread.
    void windowClassChanged(const Element& window) { classChanged_(window); }
    AXError copyAttribute(const Element& element, Attribute attribute, AttributeValue& value) override;
    AXError setAttribute(const Element& element, Attribute attribute, const AttributeValue& value) override;
    AXError performAction(const Element& element, Action action) override;
    AXError elementAtPosition(Point point, Element& element) override;
    // Requests never wait in the sim, so there is no timeout to keep.
    void setMessagingTimeout(const Element&, double) override {}
    std::optional<std::uint32_t> windowNumber(const Element& window) override;
    std::optional<Element> withdrawnWindow(std::int32_t pid, std::uint32_t number) override;
    bool isHiddenByItsApplication(const Element& window) override;
    ObserverId observeDestroyed(const Element& window, std::function<void(const Element&)> onDestroyed) override;
    void removeObserver(ObserverId id) override;

private:
    // The lock is held by the caller of everything below.
    AXError reach(const Element& element);
    AXError readWindow(const SimWindow& window, Attribute attribute, AttributeValue& value);
    AXError readApplication(std::int32_t pid, Attribute attribute, AttributeValue& value);
    AXError readSystemWide(Attribute attribute, AttributeValue& value);
    AXError setWindow(SimWindow& window, Attribute attribute, const AttributeValue& value);
    AXError setApplication(std::int32_t pid, Attribute attribute, const AttributeValue& value);
    // Makes the window its process's last active one, and the active one when its
    // process is in front (X has no per-application focus).
    void makeMain(SimWindow& window);
    // Runs `effect` on the window now, or after `lateBy` when the window still exists then.
    void whenDue(Duration lateBy, std::uint32_t number, std::function<void(SimState&, SimWindow&)> effect);

    SimState& state_;
    Scheduler& scheduler_;
    HandlerSlot<> trustChanged_;
    HandlerSlot<const Element&> classChanged_;
};

}  // namespace pivora
