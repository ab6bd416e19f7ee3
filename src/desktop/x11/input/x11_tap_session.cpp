// The tap's connection and thread: raw button and motion events, XKB state, wheel grabs.
#include "desktop/x11/input/x11_tap_session.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/connection/x11_screen.h"
#include "desktop/x11/input/key_table.h"
#include "desktop/x11/input/xkb_include.h"

namespace pivora {
namespace {

constexpr std::uint16_t xkbEvents =
    XCB_XKB_EVENT_TYPE_STATE_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY;
constexpr std::uint32_t escapeVirtualKey = 0x35;
constexpr std::uint8_t firstWheelButton = 4;
constexpr std::uint8_t lastWheelButton = 7;
// How long a raw wheel step waits for the core press of our grab before it is decided alone.
constexpr int corePressWaitMs = 5;
// How often the pointer is asked after while the left button is held and nothing moves it.
constexpr int warpCheckMs = 16;

// A wheel button's step: 4 up (a line backward), 5 down (forward), 6 and 7 sideways.
int linesOf(std::uint32_t button) { return button == 4 ? 1 : button == 5 ? -1 : 0; }

// The pointer asked once, at the first question about it. The server answers where it is
// when it comes to the question; `atEvent`, given the question's sequence number and the
// answer, tells where it was at the event this pointer is for.
class QueriedPointer final : public TapPointer {
public:
    using AtEvent = std::function<Point(unsigned int sequence, Point answer)>;

    QueriedPointer(xcb_connection_t* connection, xcb_window_t root, AtEvent atEvent = {})
        : connection_(connection), root_(root), atEvent_(std::move(atEvent)) {}

    Point location() override {
        read();
        return location_;
    }
    MouseButtons buttons() override {
        read();
        return buttons_;
    }
    // The top-level window under the pointer; none over the bare root.
    xcb_window_t topLevel() {
        read();
        return topLevel_;
    }

private:
    void read() {
        if (read_) return;
        read_ = true;
        const xcb_query_pointer_cookie_t question = xcb_query_pointer(connection_, root_);
        const Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection_, question, nullptr));
        if (!pointer) return;
        location_ = {double(pointer->root_x), double(pointer->root_y)};
        if (atEvent_) location_ = atEvent_(question.sequence, location_);
        buttons_ = {.left = (pointer->mask & XCB_BUTTON_MASK_1) != 0,
                    .right = (pointer->mask & XCB_BUTTON_MASK_3) != 0};
        topLevel_ = pointer->child;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    AtEvent atEvent_;
    bool read_ = false;
    Point location_;
    MouseButtons buttons_;
    xcb_window_t topLevel_ = XCB_WINDOW_NONE;
};

// The pointer where the tap followed it to; the buttons asked at the first question.
class TrackedPointer final : public TapPointer {
public:
    TrackedPointer(xcb_connection_t* connection, xcb_window_t root, std::optional<Point> at)
        : asked_(connection, root), at_(at) {}
    Point location() override { return at_ ? *at_ : asked_.location(); }
    MouseButtons buttons() override { return asked_.buttons(); }

private:
    QueriedPointer asked_;
    std::optional<Point> at_;
};

// The pointer as a core event reports it: no question needed.
class ReportedPointer final : public TapPointer {
public:
    explicit ReportedPointer(const xcb_button_press_event_t& press)
        : location_{double(press.root_x), double(press.root_y)},
          buttons_{.left = (press.state & XCB_BUTTON_MASK_1) != 0, .right = (press.state & XCB_BUTTON_MASK_3) != 0} {}
    Point location() override { return location_; }
    MouseButtons buttons() override { return buttons_; }

private:
    Point location_;
    MouseButtons buttons_;
};

}  // namespace

struct X11TapSession::Resources {
    struct ContextUnref {
        void operator()(xkb_context* context) const { xkb_context_unref(context); }
    };

    ~Resources() {
        if (connection) xcb_disconnect(connection);
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::unique_ptr<xkb_context, ContextUnref> context;
    std::int32_t device = -1;  // the XKB core keyboard
    std::uint8_t xkbEventBase = 0;
    std::uint8_t xinputOpcode = 0;
    std::uint8_t xinputFirstEvent = 0;
    std::uint16_t seededState = 0;
    Size screen;
    Point pointer;  // where it was before the first event
};

std::unique_ptr<X11TapSession> X11TapSession::open(const std::string& displayName, EventTap::Handler handler,
                                                   EventFlags swallowed, std::string& why) {
    auto resources = std::make_unique<Resources>();
    int screenNumber = 0;
    resources->connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    xcb_connection_t* connection = resources->connection;
    if (xcb_connection_has_error(connection)) {
        why = "cannot connect to the X display";
        return nullptr;
    }
    resources->root = screenRoot(connection, screenNumber);
    if (resources->root == XCB_WINDOW_NONE) {
        why = "the X display has no such screen";
        return nullptr;
    }

    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection, &xcb_input_id);
    if (!xinput || !xinput->present) {
        why = "the X display has no XInput extension";
        return nullptr;
    }
    resources->xinputOpcode = xinput->major_opcode;
    resources->xinputFirstEvent = xinput->first_event;
    // Raw events reach root during another client's grab only from XInput 2.1 on, and the
    // server keeps to the version a client announces.
    const Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1)) {
        why = "the X display has no XInput 2.1";
        return nullptr;
    }
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &resources->xkbEventBase,
                                     nullptr)) {
        why = "the X display has no XKB extension";
        return nullptr;
    }
    resources->device = xkb_x11_get_core_keyboard_device_id(connection);
    resources->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (resources->device < 0 || !resources->context) {
        why = "cannot read the X display's keyboard";
        return nullptr;
    }

    // One selection for all raw events: a second one for the same window and device would
    // replace the first. Devices coming and going (XIAllDevices only) change button maps.
    struct Mask {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    };
    const Mask masks[] = {
        {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
             XCB_INPUT_XI_EVENT_MASK_RAW_MOTION},
        {{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY | XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED}};
    const xcb_void_cookie_t selected =
        xcb_input_xi_select_events_checked(connection, resources->root, 2, &masks[0].head);
    // The screen's size, which keeps the pointer in, follows RandR through root's ConfigureNotify.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const xcb_void_cookie_t rootSelected =
        xcb_change_window_attributes_checked(connection, resources->root, XCB_CW_EVENT_MASK, &rootEvents);
    const xcb_get_geometry_cookie_t rootGeometry = xcb_get_geometry(connection, resources->root);
    const xcb_query_pointer_cookie_t pointerQuestion = xcb_query_pointer(connection, resources->root);
    const auto spec = xcb_xkb_device_spec_t(resources->device);
    const xcb_void_cookie_t xkbSelected =
        xcb_xkb_select_events_checked(connection, spec, xkbEvents, 0, xkbEvents, 0, 0, nullptr);
    const xcb_xkb_get_state_cookie_t state = xcb_xkb_get_state(connection, spec);
    const Reply<xcb_generic_error_t> selectError(xcb_request_check(connection, selected));
    const Reply<xcb_generic_error_t> xkbError(xcb_request_check(connection, xkbSelected));
    const Reply<xcb_xkb_get_state_reply_t> seeded(xcb_xkb_get_state_reply(connection, state, nullptr));
    const Reply<xcb_generic_error_t> rootError(xcb_request_check(connection, rootSelected));
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, rootGeometry, nullptr));
    const Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection, pointerQuestion, nullptr));
    if (selectError || xkbError || !seeded || rootError || !geometry || !pointer) {
        why = "cannot watch the X display's pointer and modifiers";
        return nullptr;
    }
    resources->seededState = seeded->mods;
    resources->screen = {double(geometry->width), double(geometry->height)};
    resources->pointer = {double(pointer->root_x), double(pointer->root_y)};
    auto session =
        std::unique_ptr<X11TapSession>(new X11TapSession(std::move(resources), std::move(handler), swallowed));
    if (session->wake_ < 0 || !session->keymap_) {
        why =
            session->wake_ < 0 ? "cannot make the event tap's wake-up descriptor" : "cannot read the keyboard mapping";
        return nullptr;
    }
    return session;
}

X11TapSession::X11TapSession(std::unique_ptr<Resources> resources, EventTap::Handler handler, EventFlags swallowed)
    : resources_(std::move(resources)),
      connection_(resources_->connection),
      root_(resources_->root),
      handler_(std::move(handler)),
      swallowed_(swallowed),
      buttonMaps_(connection_, root_, resources_->xinputFirstEvent),
      moves_(connection_),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    readKeymap();
    regrab();
    flags_ = eventFlagsOf(resources_->seededState, bits_);
    track_.setScreen(resources_->screen);
    track_.anchor(resources_->pointer);
}

X11TapSession::~X11TapSession() {
    if (wake_ >= 0) ::close(wake_);
}

void X11TapSession::stop() {
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void X11TapSession::post(std::function<void(X11TapSession&)> work) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void X11TapSession::run() {
    // "PivoraPoC.EventTap" cut to the 15 bytes a thread name holds.
    pthread_setname_np(pthread_self(), "PivoraPoC.Event");
    pollfd descriptors[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        while (const Reply<xcb_generic_event_t> event = nextEvent()) handle(*event);
        bool ran = false;
        if (!runPosted(ran)) return;
        // Posted work may have read events along with its replies.
        if (ran) continue;
        xcb_flush(connection_);
        // A broken connection brings no more events; only stop() is left to wait for.
        if (xcb_connection_has_error(connection_)) descriptors[0].fd = -1;
        // The core press our grab brings comes in a read of its own, right behind the raw one.
        // While the left button is held, a pointer moved only by warps (xdotool, a keyboard
        // pointer tool) brings no event at all: it is asked after at the pace drags are
        // forwarded at.
        const bool leftHeld = (heldButtons_ & (1u << 1)) != 0;
        if (::poll(descriptors, 2, waiting_ ? corePressWaitMs : leftHeld ? warpCheckMs : -1) == 0) {
            if (waiting_) {
                // It did not come: another client's grab has the pointer. The round trip may
                // read events along with its reply.
                decideWaitingStep();
            } else {
                checkPointer();
            }
            continue;
        }
        if ((descriptors[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        }
    }
}

Reply<xcb_generic_event_t> X11TapSession::nextEvent() {
    Reply<xcb_generic_event_t> event;
    if (queued_.empty()) {
        event = Reply<xcb_generic_event_t>(xcb_poll_for_event(connection_));
    } else {
        event = std::move(queued_.front());
        queued_.pop_front();
    }
    // The check's answer holds before every event sent after it, and with none left.
    if (check_ && (!event || event->full_sequence >= *check_)) settleCheck();
    return event;
}

void X11TapSession::checkPointer() {
    if (check_ || heldButtons_ == 0 || !track_.position()) return;
    check_ = xcb_query_pointer(connection_, root_).sequence;
}

void X11TapSession::settleCheck() {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection_, *check_, &reply, &error) == 0) return;
    check_.reset();
    std::free(error);
    const Reply<xcb_query_pointer_reply_t> pointer(static_cast<xcb_query_pointer_reply_t*>(reply));
    if (!pointer || !track_.position()) return;
    const Point answer{double(pointer->root_x), double(pointer->root_y)};
    const Point followed = *track_.position();
    if (std::floor(followed.x) == answer.x && std::floor(followed.y) == answer.y) return;
    // Moved without raw motion: a warp.
    track_.anchor(answer);
    TrackedPointer moved(connection_, root_, answer);
    handler_({.kind = TapEventKind::motion, .flags = flags_}, moved);
}

std::vector<PointerMove> X11TapSession::movesBefore(unsigned int sequence) {
    // Whatever came in with the reply waits here, in order, for its turn after the event
    // being handled: every event still queued came after that one.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection_)}) {
        queued_.push_back(std::move(event));
    }
    std::vector<PointerMove> moves;
    for (const Reply<xcb_generic_event_t>& event : queued_) {
        // An event carries the sequence number of the last request the server had handled
        // when it sent the event: below the question's, it came before the answer.
        if (event->full_sequence >= sequence) break;
        if ((event->response_type & 0x7F) != XCB_GE_GENERIC) continue;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(*event);
        if (generic.extension != resources_->xinputOpcode || generic.event_type != XCB_INPUT_RAW_MOTION) continue;
        const auto& motion = reinterpret_cast<const xcb_input_raw_motion_event_t&>(*event);
        if (const std::optional<PointerMove> move = moves_.moveOf(motion, track_.screen())) moves.push_back(*move);
    }
    return moves;
}

Point X11TapSession::pointerAtEvent(unsigned int sequence, Point answer) {
    const std::vector<PointerMove> moves = movesBefore(sequence);
    // Nothing moved since: the server's word, which also catches a warp.
    if (moves.empty() || !track_.position()) {
        track_.anchor(answer);
        return answer;
    }
    // The moves since end at the answer from where the pointer was followed to, or a warp
    // came before them.
    track_.decide(moves, answer);
    return *track_.position();
}

void X11TapSession::rawMotion(const xcb_input_raw_motion_event_t& motion) {
    const std::optional<PointerMove> move = moves_.moveOf(motion, track_.screen());
    if (!move) return;
    if (track_.undecided(*move) || !track_.position()) {
        // Where the pointer went tells how this move and those behind it were meant.
        const xcb_query_pointer_cookie_t question = xcb_query_pointer(connection_, root_);
        const Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection_, question, nullptr));
        if (pointer) {
            const Point answer{double(pointer->root_x), double(pointer->root_y)};
            std::vector<PointerMove> moves = movesBefore(question.sequence);
            if (!track_.position()) {
                // Not followed yet: only an answer with nothing behind it says where this move ended.
                if (moves.empty()) track_.anchor(answer);
                return;
            }
            moves.insert(moves.begin(), *move);
            track_.decide(moves, answer);
        }
    }
    track_.apply(*move);
    checkPointer();
}

bool X11TapSession::runPosted(bool& ran) {
    if (stopping_) return false;
    std::vector<std::function<void(X11TapSession&)>> work;
    {
        std::lock_guard lock(postedMutex_);
        work.swap(posted_);
    }
    for (auto& each : work) each(*this);
    ran = !work.empty();
    return true;
}

void X11TapSession::handle(const xcb_generic_event_t& event) {
    if (buttonMaps_.handle(event)) return;
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == XCB_GE_GENERIC) {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (generic.extension != resources_->xinputOpcode) return;
        if (generic.event_type == XCB_INPUT_RAW_MOTION) {
            rawMotion(reinterpret_cast<const xcb_input_raw_motion_event_t&>(event));
            TrackedPointer pointer(connection_, root_, track_.position());
            handler_({.kind = TapEventKind::motion, .flags = flags_}, pointer);
        } else if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS ||
                   generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
            // A raw event carries the button the device sent, before any button map.
            const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
            const std::uint8_t button = buttonMaps_.logical(raw.deviceid, raw.sourceid, raw.detail);
            if (button != 0) rawButton(generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS, button, raw.time);
        } else if (generic.event_type == XCB_INPUT_HIERARCHY) {
            buttonMaps_.hierarchyChanged(event);
            moves_.forget();
        } else if (generic.event_type == XCB_INPUT_DEVICE_CHANGED) {
            const auto& changed = reinterpret_cast<const xcb_input_device_changed_event_t&>(event);
            // A slave switch only says which device moves the pointer next.
            if (changed.reason == XCB_INPUT_CHANGE_REASON_DEVICE_CHANGE) moves_.forget(changed.sourceid);
        }
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window == root_) track_.setScreen({double(configure.width), double(configure.height)});
    } else if (type == XCB_BUTTON_PRESS) {
        grabbedPress(reinterpret_cast<const xcb_button_press_event_t&>(event));
    } else if (type == XCB_MAPPING_NOTIFY) {
        if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request == XCB_MAPPING_MODIFIER) {
            mappingChanged();
        }
    } else if (type == resources_->xkbEventBase) {
        // Every XKB event has the XKB base code; the second byte says which it is.
        const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        if (notify.xkbType == XCB_XKB_STATE_NOTIFY) {
            modifiersChanged(notify.mods);
        } else if (notify.xkbType == XCB_XKB_MAP_NOTIFY || notify.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
            mappingChanged();
        }
    }
}

void X11TapSession::rawButton(bool press, std::uint8_t button, xcb_timestamp_t time) {
    const bool wheel = button >= firstWheelButton && button <= lastWheelButton;
    if (!wheel && button < 32) {
        const std::uint32_t bit = 1u << button;
        heldButtons_ = press ? heldButtons_ | bit : heldButtons_ & ~bit;
    }
    // Where the button went down or up: the pointer may have moved on before we ask.
    QueriedPointer pointer(connection_, root_,
                           [this](unsigned int sequence, Point answer) { return pointerAtEvent(sequence, answer); });
    if (button == 1) {
        handler_({.kind = press ? TapEventKind::leftDown : TapEventKind::leftUp, .flags = flags_, .time = time},
                 pointer);
    } else if (button == 3) {
        handler_({.kind = press ? TapEventKind::rightDown : TapEventKind::rightUp, .flags = flags_, .time = time},
                 pointer);
        // Whose context menu a wheel gesture may have to close, as the press found it. Only
        // the pointer is asked here: what lies under it is looked at when a menu must close.
        if (press) {
            const Point at = pointer.location();
            std::lock_guard lock(menuTargetMutex_);
            menuTarget_.topLevel = pointer.topLevel();
            menuTarget_.x = std::int16_t(at.x);
            menuTarget_.y = std::int16_t(at.y);
        }
    } else if (press && wheel) {
        if (answeredFromCore_ == time) return;
        decideWaitingStep();
        waiting_ = WheelStep{time, linesOf(button), flags_};
        // No core press follows without wheel grabs, nor while a button held over a window
        // gives that window's client the pointer. The modifiers seen so far do not tell:
        // with input coming in a burst the server may report them after the press.
        if (swallowed_ == 0 || heldButtons_ != 0) decideWaitingStep();
    }
}

void X11TapSession::decideWaitingStep() {
    if (!waiting_) return;
    QueriedPointer pointer(connection_, root_);
    const bool swallow =
        handler_({.kind = TapEventKind::wheel, .flags = waiting_->flags, .lines = waiting_->lines}, pointer);
    answered_ = std::pair(waiting_->time, swallow);
    waiting_.reset();
}

void X11TapSession::grabbedPress(const xcb_button_press_event_t& press) {
    if (press.detail < firstWheelButton || press.detail > lastWheelButton) return;
    bool swallow = false;
    if (answered_ && answered_->first == press.time) {
        swallow = answered_->second;
    } else {
        ReportedPointer pointer(press);
        swallow = handler_(
            {.kind = TapEventKind::wheel, .flags = eventFlagsOf(press.state, bits_), .lines = linesOf(press.detail)},
            pointer);
        if (waiting_ && waiting_->time == press.time) {
            waiting_.reset();
        } else {
            answeredFromCore_ = press.time;
        }
    }
    // The pointer stays frozen until this answer: AsyncPointer keeps the step from every
    // client, ReplayPointer hands it on as if we had not grabbed it.
    xcb_allow_events(connection_, swallow ? XCB_ALLOW_ASYNC_POINTER : XCB_ALLOW_REPLAY_POINTER, press.time);
    xcb_flush(connection_);
}

void X11TapSession::modifiersChanged(std::uint16_t state) {
    const EventFlags flags = eventFlagsOf(state, bits_);
    if (flags == flags_) return;
    flags_ = flags;
    QueriedPointer pointer(connection_, root_);
    handler_({.kind = TapEventKind::flagsChanged, .flags = flags}, pointer);
}

void X11TapSession::mappingChanged() {
    if (readKeymap()) regrab();
}

bool X11TapSession::readKeymap() {
    std::optional<X11Keymap> keymap = X11Keymap::read(connection_, resources_->context.get(), resources_->device);
    if (!keymap) return false;
    keymap_ = std::move(keymap);
    const std::optional<PhysicalKey> escape = physicalKeyOfVirtual(escapeVirtualKey);
    {
        std::lock_guard lock(menuTargetMutex_);
        menuTarget_.escape = escape ? keymap_->keycode(*escape).value_or(0) : 0;
    }
    const TapModifierBits bits{
        .alt = keymap_->altMask(), .super = keymap_->superMask(), .numLock = keymap_->numLockMask()};
    const bool moved = bits != bits_;
    bits_ = bits;
    return moved;
}

void X11TapSession::setSwallowed(EventFlags swallowed) {
    swallowed_ = swallowed;
    regrab();
}

void X11TapSession::regrab() {
    for (const std::uint16_t modifiers : grabbed_) {
        for (std::uint8_t button = firstWheelButton; button <= lastWheelButton; ++button) {
            xcb_ungrab_button(connection_, button, root_, modifiers);
        }
    }
    grabbed_ = wheelGrabModifiers(swallowed_, bits_);
    // Unchecked: a combination another client grabbed first (BadAccess) just is not ours,
    // and its error event is dropped with the other events we do not handle.
    for (const std::uint16_t modifiers : grabbed_) {
        for (std::uint8_t button = firstWheelButton; button <= lastWheelButton; ++button) {
            xcb_grab_button(connection_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                            XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, button,
                            modifiers);
        }
    }
    // A round trip, so the grabs are in place once this returns: input that reaches the
    // server afterwards, from any client, finds them.
    Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

ContextMenuTarget X11TapSession::contextMenuTarget() {
    std::lock_guard lock(menuTargetMutex_);
    return menuTarget_;
}

}  // namespace pivora
