// Global shortcuts on X11: passive key grabs on root, on the desktop's event connection, so
// that a press comes in order with the events the desktop mirrors and is handled on its
// event thread.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "desktop/handler_slot.h"
#include "desktop/hot_keys.h"
#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/input/x11_key_grab.h"
#include "desktop/x11/input/x11_keymap.h"

namespace pivora {

class X11HotKeys final : public HotKeys {
public:
    // Turns on XKB's detectable auto-repeat on the connection's event side, reads the keymap
    // and adds its event handler: call before the events start, and stop them before it
    // goes. nullptr and the reason on failure.
    static std::unique_ptr<X11HotKeys> connect(X11Connection& connection, std::string& error);

    bool setPressedHandler(PressedHandler handler) override;
    void setLostHandler(LostHandler handler) override;
    HotKeyResult registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) override;
    bool isRegistered(std::uint32_t id) override;
    bool unregisterHotKey(std::uint32_t id) override;
    void unregisterAll() override;
    std::optional<std::string> keyText(std::uint32_t keyCode) override;
    void setKeymapChangedHandler(std::function<void()> handler) override { keymapChanged_.set(std::move(handler)); }
    // An active keyboard grab on root in synchronous mode, on the event connection: each key
    // event waits for our answer, so a press that comes after another window became active
    // (_NET_ACTIVE_WINDOW, in order with the key events there) is replayed to that window.
    bool beginCapture(std::uint32_t window, std::function<void(const CapturedKey&)> pressed,
                      std::function<void()> ended) override;
    void endCapture() override;

private:
    struct ContextUnref {
        void operator()(xkb_context* context) const { xkb_context_unref(context); }
    };
    using Context = std::unique_ptr<xkb_context, ContextUnref>;

    struct Capture {
        xcb_window_t window = XCB_WINDOW_NONE;
        std::function<void(const CapturedKey&)> pressed;
        std::function<void()> ended;
    };

    struct Registration {
        std::uint32_t keyCode;    // virtual key code
        std::uint32_t modifiers;  // HotKeyModifier bits
        KeyGrab grab;
    };

    X11HotKeys(X11Connection& connection, Context context, std::int32_t device, std::uint8_t xkbEventBase,
               X11Keymap keymap);

    // On the event thread.
    void handle(const xcb_generic_event_t& event);
    void keyEvent(bool press, xcb_keycode_t keycode, std::uint16_t state);
    void mappingChanged();
    // A key event while capturing; false without a capture.
    bool capturedKeyEvent(bool press, xcb_keycode_t keycode, std::uint16_t state);
    void activeWindowChanged();
    // Lets the keyboard go, the event it holds replayed; the caller holds mutex_.
    void releaseCapture();

    // Callers hold mutex_.
    std::optional<KeyGrab> grabFor(std::uint32_t keyCode, std::uint32_t modifiers) const;
    bool release(std::uint32_t id);

    X11Connection& connection_;
    const Context context_;
    const std::int32_t device_;  // the XKB core keyboard
    const std::uint8_t xkbEventBase_;

    std::mutex mutex_;  // guards the keymap, the registrations and the key state
    X11Keymap keymap_;
    std::map<std::uint32_t, Registration> registrations_;
    // The key whose press started the keyboard grab we are in, and the keys pressed since.
    std::optional<xcb_keycode_t> grabKey_;
    std::set<xcb_keycode_t> down_;
    std::optional<Capture> capture_;

    std::mutex handlerMutex_;  // held while a handler runs
    PressedHandler handler_;
    LostHandler lostHandler_;
    HandlerSlot<> keymapChanged_;
};

}  // namespace pivora
