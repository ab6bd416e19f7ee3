// Accessibility on X11: an application element is a pid, a window element is (pid, client
// XID). X has no per-application focus, so each process's last active window is recorded
// from _NET_ACTIVE_WINDOW as it changes. A window's destroyed notification is its
// DestroyNotify: a window its application withdraws (ICCCM 4.1.4) keeps its XID, may be
// mapped again, and meanwhile reads as a minimised window once watched; one withdrawn before
// it is watched (hidden while we were not running) can be watched all the same.
#pragma once

#include <mutex>
#include <unordered_map>

#include "desktop/accessibility.h"
#include "desktop/clock.h"
#include "desktop/handler_slot.h"
#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/manager/x11_manager_watch.h"
#include "desktop/x11/messaging_timeouts.h"
#include "desktop/x11/windows/x11_clients.h"
#include "desktop/x11/windows/x11_window_actions.h"
#include "desktop/x11/x11_processes.h"

namespace pivora {

class X11Accessibility final : public Accessibility {
public:
    // Adds its event handler to `connection` and its hooks to `manager`; construct before the
    // events start.
    X11Accessibility(X11Connection& connection, X11Clients& clients, X11WindowActions& actions, X11Processes& processes,
                     X11ManagerWatch& manager, MessagingTimeouts& timeouts, Clock& clock);

    bool isTrusted() override;
    void setTrustChangedHandler(std::function<void()> handler) override { trustChanged_.set(std::move(handler)); }
    void setWindowClassChangedHandler(std::function<void(const Element& window)> handler) override {
        classChanged_.set(std::move(handler));
    }
    AXError copyAttribute(const Element& element, Attribute attribute, AttributeValue& value) override;
    std::vector<AttributeRead> copyAttributes(const Element& element,
                                              const std::vector<Attribute>& attributes) override;
    std::vector<AttributeRead> copyAttributeOfEach(const std::vector<Element>& elements, Attribute attribute) override;
    AXError setAttribute(const Element& element, Attribute attribute, const AttributeValue& value) override;
    AXError performAction(const Element& element, Action action) override;
    AXError elementAtPosition(Point point, Element& element) override;
    void setMessagingTimeout(const Element& element, double seconds) override;
    std::optional<std::uint32_t> windowNumber(const Element& window) override;
    std::vector<std::optional<std::uint32_t>> windowNumbers(const std::vector<Element>& windows) override;
    std::optional<Element> withdrawnWindow(std::int32_t pid, std::uint32_t number) override;
    bool isHiddenByItsApplication(const Element& window) override { return isWithdrawnNow(window); }
    ObserverId observeDestroyed(const Element& window, std::function<void(const Element&)> onDestroyed) override;
    void removeObserver(ObserverId id) override;

private:
    struct Observer {
        Element window;
        std::function<void(const Element&)> onDestroyed;
        bool unmapped = false;   // waiting to learn whether the unmap was a withdrawal
        bool withdrawn = false;  // its application withdrew it (ICCCM 4.1.4); it may map it again
    };

    // A managed client that `pid` still owns.
    bool isLive(const Element& window);
    // success for such a client, else notClientError's answer.
    AXError liveness(const Element& window);
    // The answer for a window that is not a managed client of its pid: gone, unless the
    // window is still there, waiting to be taken back by a manager or withdrawn by its
    // application, which may map it again.
    AXError notClientError(const ClientCheck::Result& check, const Element& window);
    // A watched window of the pid, not managed while a manager is settled: its application
    // withdrew it. It reads as a minimised window, the state the user sees it in, not as a
    // gone one.
    bool isWithdrawn(const ClientCheck::Result& check, const Element& window);
    // Asked of the server, watched or not: the window exists, its pid owns it, a manager is
    // settled, and none manages it or left it a WM_STATE of Normal or Iconic.
    bool isWithdrawnNow(const Element& window);
    SteadyTime deadlineFor(std::int32_t pid);

    AXError copySystemWide(Attribute attribute, AttributeValue& value);
    AXError copyApplication(std::int32_t pid, Attribute attribute, AttributeValue& value);
    AXError copyWindow(const Element& window, Attribute attribute, AttributeValue& value);
    // An attribute's read, sent before the window's check is answered; the state it came
    // from, for the attributes a WindowState answers.
    struct WindowRead {
        AXError error = AXError::success;
        AttributeValue value;
        std::optional<WindowState> state;
    };
    WindowRead readWindow(const Element& window, Attribute attribute);
    // The attributes a WindowState does not answer.
    AXError readOther(const Element& window, Attribute attribute, AttributeValue& value);
    // The read's answer once the window's check is in: the read for a client of the element's
    // pid, the state as a withdrawn window's for one its application withdrew, else the error.
    AXError answer(const Element& window, const ClientCheck::Result& check, Attribute attribute, WindowRead& read,
                   AttributeValue& value);
    // The attributes a WindowState answers, and their values from one.
    static bool isStateAttribute(Attribute attribute);
    static AXError stateAttribute(const WindowState& state, Attribute attribute, AttributeValue& value);
    AXError setApplication(std::int32_t pid, Attribute attribute, const AttributeValue& value);
    AXError setWindow(const Element& window, Attribute attribute, const AttributeValue& value);

    // The recorded last active window of `pid` while it lives, else its front-most
    // window that is not minimised.
    std::optional<xcb_window_t> mainWindowOf(std::int32_t pid);
    // Records `window` as the process's main window; activates it when the process is active.
    AXError makeMain(const Element& window);

    // Event thread.
    void onEvent(const xcb_generic_event_t& event);
    void recordActiveWindow();
    // A destroyed window's number may come back for another client's window.
    void forgetActive(xcb_window_t window);
    void checkUnmapped(xcb_window_t window);
    void checkAllUnmapped();
    std::vector<xcb_window_t> watchedWindows();
    void fire(xcb_window_t window);

    X11Connection& connection_;
    X11Clients& clients_;
    X11WindowActions& actions_;
    X11Processes& processes_;
    X11ManagerWatch& manager_;
    MessagingTimeouts& timeouts_;
    Clock& clock_;

    HandlerSlot<> trustChanged_;
    HandlerSlot<const Element&> classChanged_;
    std::mutex mutex_;
    std::unordered_map<std::int32_t, xcb_window_t> lastActive_;
    std::unordered_map<ObserverId, Observer> observers_;
    ObserverId nextObserver_ = 1;
};

}  // namespace pivora
