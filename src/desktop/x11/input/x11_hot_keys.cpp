// Grabbing shortcuts, renewing the grabs when the keyboard mapping changes, telling presses
// from auto-repeats, and passing on word of another layout (mapping or locked group).
#include "desktop/x11/input/x11_hot_keys.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <utility>
#include <vector>

#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/input/key_table.h"
#include "desktop/x11/input/x11_modifiers.h"
#include "desktop/x11/input/xkb_include.h"

namespace pivora {
namespace {

constexpr std::uint16_t keymapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                      XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                      XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                      XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
constexpr std::uint16_t newKeyboardDetails =
    XCB_XKB_NKN_DETAIL_KEYCODES | XCB_XKB_NKN_DETAIL_GEOMETRY | XCB_XKB_NKN_DETAIL_DEVICE_ID;

}  // namespace

std::unique_ptr<X11HotKeys> X11HotKeys::connect(X11Connection& connection, std::string& error) {
    // Grabbed keys, MappingNotify and XKB's notifications need no selection on root.
    xcb_connection_t* raw = connection.eventsRaw();
    std::uint8_t xkbEventBase = 0;
    if (!xkb_x11_setup_xkb_extension(raw, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEventBase, nullptr)) {
        error = "the X display has no XKB extension";
        return nullptr;
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(raw);
    Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (device < 0 || !context) {
        error = "cannot find the X display's core keyboard";
        return nullptr;
    }
    const auto spec = xcb_xkb_device_spec_t(device);
    // Without detectable auto-repeat a held key arrives as release and press pairs, which
    // look like new presses; with it, only as presses.
    const xcb_xkb_per_client_flags_cookie_t flagsCookie =
        xcb_xkb_per_client_flags(raw, spec, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    // An XKB client gets no core MappingNotify for a new keyboard (the keymap changes when
    // another device starts typing): ask for XKB's own notifications. A locked group is
    // another layout of the same keymap, which only the state's notification tells.
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = newKeyboardDetails;
    details.newKeyboardDetails = newKeyboardDetails;
    details.affectState = XCB_XKB_STATE_PART_GROUP_LOCK;
    details.stateDetails = XCB_XKB_STATE_PART_GROUP_LOCK;
    const xcb_void_cookie_t selected = xcb_xkb_select_events_aux_checked(
        raw, spec,
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0,
        keymapParts, keymapParts, &details);
    std::optional<X11Keymap> keymap = X11Keymap::read(raw, context.get(), device);
    const Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(raw, flagsCookie, nullptr));
    const Reply<xcb_generic_error_t> selectError(xcb_request_check(raw, selected));
    if (!flags || (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT) == 0) {
        error = "the X display cannot tell auto-repeated keys";
        return nullptr;
    }
    if (!keymap || selectError) {
        error = "cannot read the X display's keyboard mapping";
        return nullptr;
    }
    return std::unique_ptr<X11HotKeys>(
        new X11HotKeys(connection, std::move(context), device, xkbEventBase, std::move(*keymap)));
}

X11HotKeys::X11HotKeys(X11Connection& connection, Context context, std::int32_t device, std::uint8_t xkbEventBase,
                       X11Keymap keymap)
    : connection_(connection),
      context_(std::move(context)),
      device_(device),
      xkbEventBase_(xkbEventBase),
      keymap_(std::move(keymap)) {
    connection_.addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

bool X11HotKeys::setPressedHandler(PressedHandler handler) {
    const bool live = !connection_.broken();
    std::lock_guard lock(handlerMutex_);
    handler_ = live ? std::move(handler) : nullptr;
    return live;
}

void X11HotKeys::setLostHandler(LostHandler handler) {
    std::lock_guard lock(handlerMutex_);
    lostHandler_ = std::move(handler);
}

HotKeyResult X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) {
    std::lock_guard lock(mutex_);
    release(id);
    if (connection_.broken()) return HotKeyResult::notAvailable;
    const std::optional<KeyGrab> grab = grabFor(keyCode, modifiers);
    if (!grab) return HotKeyResult::keyNotInTable;
    // Without a grab of ours no key event of ours is under way: a key that came under a
    // capture just ended is none of ours.
    if (registrations_.empty()) {
        grabKey_.reset();
        down_.clear();
    }
    // The server lets a client grab a combination twice (the second replaces the first), so
    // two ids would share one grab and lose it together.
    for (const auto& [otherID, other] : registrations_) {
        if (other.keyCode == keyCode && xModifierMask(other.modifiers) == grab->modifiers) {
            return HotKeyResult::sameAsAnother;
        }
    }
    const HotKeyResult result = grabKey(connection_.eventsRaw(), connection_.root(), *grab);
    if (result == HotKeyResult::registered)
        registrations_.insert_or_assign(id, Registration{keyCode, modifiers, *grab});
    return result;
}

bool X11HotKeys::isRegistered(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    return registrations_.contains(id);
}

bool X11HotKeys::unregisterHotKey(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    return release(id);
}

void X11HotKeys::unregisterAll() {
    std::lock_guard lock(mutex_);
    for (const auto& [id, registration] : registrations_) {
        ungrabKey(connection_.eventsRaw(), connection_.root(), registration.grab);
    }
    registrations_.clear();
}

std::optional<std::string> X11HotKeys::keyText(std::uint32_t keyCode) {
    std::lock_guard lock(mutex_);
    const std::optional<PhysicalKey> key = physicalKeyOfVirtual(keyCode);
    if (!key) return std::nullopt;
    const std::optional<xcb_keycode_t> keycode = keymap_.keycode(*key);
    if (!keycode) return std::nullopt;
    return keymap_.text(*keycode, connection_.eventsRaw(), device_);
}

std::optional<KeyGrab> X11HotKeys::grabFor(std::uint32_t keyCode, std::uint32_t modifiers) const {
    const std::optional<PhysicalKey> key = physicalKeyOfVirtual(keyCode);
    if (!key) return std::nullopt;
    const std::optional<xcb_keycode_t> keycode = keymap_.keycode(*key);
    if (!keycode) return std::nullopt;
    return KeyGrab{*keycode, xModifierMask(modifiers), keymap_.numLockMask()};
}

bool X11HotKeys::release(std::uint32_t id) {
    const auto found = registrations_.find(id);
    if (found == registrations_.end()) return false;
    ungrabKey(connection_.eventsRaw(), connection_.root(), found->second.grab);
    registrations_.erase(found);
    return true;
}

bool X11HotKeys::beginCapture(std::uint32_t window, std::function<void(const CapturedKey&)> pressed,
                              std::function<void()> ended) {
    xcb_connection_t* c = connection_.eventsRaw();
    {
        std::lock_guard lock(mutex_);
        if (capture_) releaseCapture();
        capture_ = Capture{window, std::move(pressed), std::move(ended)};
    }
    const Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, connection_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC),
        nullptr));
    std::lock_guard lock(mutex_);
    if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS) {
        capture_.reset();
        return false;
    }
    // A synchronous grab starts frozen: let the first event come.
    xcb_allow_events(c, XCB_ALLOW_SYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
}

void X11HotKeys::endCapture() {
    std::lock_guard lock(mutex_);
    if (!capture_) return;
    releaseCapture();
    capture_.reset();
}

void X11HotKeys::releaseCapture() {
    xcb_connection_t* c = connection_.eventsRaw();
    // A key event that came under the grab and waits for our answer goes to the focused
    // window as if there had been no grab; then nothing is left to answer.
    xcb_allow_events(c, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    // The keys the capture saw were not our shortcuts' presses.
    grabKey_.reset();
    down_.clear();
}

bool X11HotKeys::capturedKeyEvent(bool press, xcb_keycode_t keycode, std::uint16_t state) {
    std::function<void(const CapturedKey&)> pressed;
    CapturedKey key;
    {
        std::lock_guard lock(mutex_);
        if (!capture_) return false;
        xcb_allow_events(connection_.eventsRaw(), XCB_ALLOW_SYNC_KEYBOARD, XCB_CURRENT_TIME);
        xcb_flush(connection_.eventsRaw());
        if (!press) return true;
        const std::optional<PhysicalKey> physical = keymap_.physicalKey(keycode);
        if (physical) key.keyCode = physical->virtualKeyCode;
        if (state & XCB_MOD_MASK_SHIFT) key.flags |= EventFlag::shift;
        if (state & XCB_MOD_MASK_CONTROL) key.flags |= EventFlag::control;
        if (keymap_.altMask() && (state & keymap_.altMask())) key.flags |= EventFlag::option;
        if (keymap_.superMask() && (state & keymap_.superMask())) key.flags |= EventFlag::command;
        key.modifierKey = keymap_.isModifierKey(keycode);
        pressed = capture_->pressed;
    }
    if (pressed) pressed(key);
    return true;
}

// EWMH 3.5: the window manager names the active window on root. Read here, on the event
// thread, so that it is known before any key event that came after it.
void X11HotKeys::activeWindowChanged() {
    std::function<void()> ended;
    {
        std::lock_guard lock(mutex_);
        if (!capture_) return;
        const auto active = PropertyRequest(connection_.eventsRaw(), connection_.root(),
                                            connection_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 1)
                                .values32();
        // None comes for a moment around a keyboard grab, which does not mean another window.
        if (!active || active->empty() || (*active)[0] == XCB_WINDOW_NONE || (*active)[0] == capture_->window) return;
        releaseCapture();
        ended = std::move(capture_->ended);
        capture_.reset();
    }
    if (ended) ended();
}

void X11HotKeys::handle(const xcb_generic_event_t& event) {
    // The top bit marks events sent with SendEvent; they mean the same.
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        if (capturedKeyEvent(type == XCB_KEY_PRESS, key.detail, key.state)) return;
        keyEvent(type == XCB_KEY_PRESS, key.detail, key.state);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == connection_.root() && notify.atom == connection_.atoms().netActiveWindow) {
            activeWindowChanged();
        }
    } else if (type == XCB_MAPPING_NOTIFY) {
        if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request != XCB_MAPPING_POINTER) {
            mappingChanged();
        }
    } else if (type == xkbEventBase_) {
        // Every XKB event has the XKB base code; the second byte says which it is.
        const std::uint8_t xkbType = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t&>(event).xkbType;
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
            mappingChanged();
        } else if (xkbType == XCB_XKB_STATE_NOTIFY) {
            // Keycodes and grabs stay; keyText() reads the group anew, so only the texts change.
            keymapChanged_();
        }
    }
}

void X11HotKeys::keyEvent(bool press, xcb_keycode_t keycode, std::uint16_t state) {
    std::optional<std::uint32_t> pressed;
    {
        std::lock_guard lock(mutex_);
        if (!press) {
            // Matched by keycode: the state of the last release may have no modifiers left.
            // The keyboard grab a press of ours started ends with that key's release, and
            // the releases of keys still down then go to the focused window: forget them.
            if (keycode == grabKey_) {
                grabKey_.reset();
                down_.clear();
            } else {
                down_.erase(keycode);
            }
            return;
        }
        // We get key events only while a grab of ours holds the keyboard: the first press
        // is the one that started it.
        if (!grabKey_) grabKey_ = keycode;
        // Detectable auto-repeat: a held key repeats as further presses without releases.
        if (!down_.insert(keycode).second) return;
        for (const auto& [id, registration] : registrations_) {
            const KeyGrab& grab = registration.grab;
            if (grab.keycode == keycode && shortcutModifiers(state, grab.numLockMask) == grab.modifiers) {
                pressed = id;
                break;
            }
        }
    }
    if (!pressed) return;
    std::lock_guard lock(handlerMutex_);
    if (handler_) handler_(*pressed);
}

void X11HotKeys::mappingChanged() {
    std::vector<std::pair<std::uint32_t, HotKeyResult>> lost;
    {
        std::lock_guard lock(mutex_);
        std::optional<X11Keymap> keymap = X11Keymap::read(connection_.eventsRaw(), context_.get(), device_);
        if (!keymap) return;
        keymap_ = std::move(*keymap);
        // Keycodes and the Num Lock bit may have moved. Release every grab that no longer
        // fits before grabbing anew, so that shortcuts trading keys do not collide with each
        // other.
        struct Renewal {
            std::uint32_t id;
            Registration& registration;
            KeyGrab grab;
        };
        std::vector<Renewal> renewed;
        for (auto& [id, registration] : registrations_) {
            const std::optional<KeyGrab> wanted = grabFor(registration.keyCode, registration.modifiers);
            if (wanted == registration.grab) continue;
            ungrabKey(connection_.eventsRaw(), connection_.root(), registration.grab);
            if (wanted) {
                renewed.push_back({id, registration, *wanted});
            } else {
                lost.emplace_back(id, HotKeyResult::keyNotInTable);
            }
        }
        for (const Renewal& renewal : renewed) {
            const HotKeyResult result = grabKey(connection_.eventsRaw(), connection_.root(), renewal.grab);
            if (result == HotKeyResult::registered) {
                renewal.registration.grab = renewal.grab;
            } else {
                lost.emplace_back(renewal.id, result);
            }
        }
        // A registration without its grabs is none: it must not take presses, block the
        // same keys for another id, or count as registered.
        for (const auto& [id, why] : lost) registrations_.erase(id);
    }
    keymapChanged_();
    if (lost.empty()) return;
    std::lock_guard lock(handlerMutex_);
    if (!lostHandler_) return;
    for (const auto& [id, why] : lost) lostHandler_(id, why);
}

}  // namespace pivora
