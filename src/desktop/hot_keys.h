// Global keyboard shortcuts: key combinations that reach us wherever the keyboard focus is.
// Keys are named by macOS-style virtual key codes (positional: the same physical key on
// every layout) and modifiers by the HotKeyModifier bits below.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "desktop/event_flags.h"

namespace pivora {

// The modifier bits of a shortcut as stored. Command is Super and Option is Alt here.
namespace HotKeyModifier {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace HotKeyModifier

// A key press taken by a keyboard capture.
struct CapturedKey {
    std::optional<std::uint32_t> keyCode;  // the virtual key code; none for a key the key table lacks
    EventFlags flags = 0;                  // the modifiers held at the press
    bool modifierKey = false;              // a modifier or lock key itself
};

enum class HotKeyResult {
    registered,
    heldByAnotherClient,  // another program holds the combination
    sameAsAnother,        // another of our ids is registered with the same combination
    keyNotInTable,        // no physical key has that code, or this keyboard lacks the key
    notAvailable,         // the connection to the desktop is lost
};

// Every method may be called from any thread but the backend's own (the handlers must not
// call back in).
class HotKeys {
public:
    using PressedHandler = std::function<void(std::uint32_t id)>;
    using LostHandler = std::function<void(std::uint32_t id, HotKeyResult why)>;

    HotKeys() = default;
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;
    virtual ~HotKeys() = default;

    // Sets the one receiver of presses, replacing the previous one; nullptr removes it. The
    // handler runs on the backend's thread, once per press of a registered combination
    // (auto-repeats of a held key are not presses), with the id it was registered under;
    // post from it to your own thread. Once this returns, the previous handler neither
    // runs nor will run again. False, keeping no handler, when no press can arrive any
    // more (the connection to the desktop is lost).
    virtual bool setPressedHandler(PressedHandler handler) = 0;

    // Sets the one receiver of lost registrations, replacing the previous one; nullptr
    // removes it. When a keyboard mapping change moves a registered combination and the
    // new one cannot be had, the registration is gone as if unregistered, and the handler
    // runs on the backend's thread with its id and why; post from it to your own thread.
    // Once this returns, the previous handler neither runs nor will run again.
    virtual void setLostHandler(LostHandler handler) = 0;

    // Registers the key with exactly these modifiers (lock keys such as Caps Lock and Num
    // Lock do not matter) under `id`, first releasing any registration under the same id.
    // Waits for the desktop's answer. On failure nothing is held for the combination and
    // the result says why.
    virtual HotKeyResult registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) = 0;

    // Whether a registration under `id` holds its combination now.
    virtual bool isRegistered(std::uint32_t id) = 0;

    // Releases the registration under `id`; false when there is none.
    virtual bool unregisterHotKey(std::uint32_t id) = 0;
    // Releases every registration.
    virtual void unregisterAll() = 0;

    // The text the key types on the current keyboard layout without modifiers, for display
    // texts; none when it types no printable text or is not a key the backend knows.
    virtual std::optional<std::string> keyText(std::uint32_t keyCode) = 0;

    // The handler runs on the backend's thread after the keyboard mapping changed (another
    // layout, keys remapped, another keyboard group locked), when keyText() may answer
    // otherwise; post from it to your own thread. Replaces the previous one; nullptr removes
    // it. A backend whose mapping never changes ignores it.
    virtual void setKeymapChangedHandler(std::function<void()> /*handler*/) {}

    // Takes the whole keyboard for our window `window`, the active one, so that a
    // combination another program or the window manager holds reaches it too: every key
    // press goes to `pressed` until endCapture(), or until another window becomes the
    // active one. Then the keyboard is let go at once, a key typed there from then on
    // reaches that window, and `ended` runs. Both run on the backend's thread; post from
    // them to your own. Ends a capture under way first (without `ended`). False when the
    // keyboard cannot be had (another client holds it) or the backend cannot capture.
    virtual bool beginCapture(std::uint32_t /*window*/, std::function<void(const CapturedKey&)> /*pressed*/,
                              std::function<void()> /*ended*/) {
        return false;
    }
    // Lets the keyboard go; `ended` does not run. Nothing without a capture.
    virtual void endCapture() {}
};

}  // namespace pivora
