// The test client's windows and commands, on one xcb connection.
#include "test_client.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto managedTimeout = std::chrono::seconds(10);

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string ok(xcb_window_t window) { return "ok " + std::to_string(window); }
std::string error(const std::string& why) { return "error " + why; }

// UTF-8 to Latin-1, '?' for what Latin-1 cannot hold.
std::string toLatin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = std::uint8_t(utf8[i]);
        if (byte < 0x80) {
            out += char(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            out += char(((byte & 0x03) << 6) | (std::uint8_t(utf8[++i]) & 0x3F));
        } else {
            out += '?';
            while (i + 1 < utf8.size() && (std::uint8_t(utf8[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

std::string restOf(std::istringstream& in) {
    std::string rest;
    std::getline(in >> std::ws, rest);
    return rest;
}

}  // namespace

struct TestClient::State {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    std::map<std::string, xcb_atom_t> atoms;
    std::map<std::string, xcb_window_t> windows;
    std::map<xcb_window_t, bool> mapped;
    // A window that draws its own frame: its shadow margins and the opaque child inside them.
    struct Shadowed {
        xcb_window_t content = XCB_WINDOW_NONE;
        std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
        std::uint32_t width = 0, height = 0;
    };
    std::map<xcb_window_t, Shadowed> shadowed;
    // Presses per window and button, and per window and keycode.
    std::map<std::pair<xcb_window_t, int>, int> buttonPresses;
    std::map<std::pair<xcb_window_t, int>, int> keyPresses;
    bool quit = false;

    ~State() {
        if (connection) xcb_disconnect(connection);
    }

    xcb_atom_t atom(const char* name) {
        auto found = atoms.find(name);
        if (found == atoms.end()) found = atoms.emplace(name, intern(connection, name)).first;
        return found->second;
    }

    void setProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                     std::uint32_t count, const void* data) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data);
    }

    // ICCCM 4.1.2.5: the instance every window of the client runs under, then the class.
    void setClass(xcb_window_t window, const std::string& windowClass) {
        const std::string wmClass = std::string("pivora_test_client") + '\0' + windowClass + '\0';
        setProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, std::uint32_t(wmClass.size()), wmClass.data());
    }

    void setTitle(xcb_window_t window, const std::string& title) {
        setProperty(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, std::uint32_t(title.size()), title.data());
        const std::string latin1 = toLatin1(title);
        setProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, std::uint32_t(latin1.size()), latin1.data());
    }

    // A round trip: every request before it has reached the server.
    void sync() {
        Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
            case XCB_MAP_NOTIFY: mapped[reinterpret_cast<const xcb_map_notify_event_t&>(event).window] = true; break;
            case XCB_UNMAP_NOTIFY:
                mapped[reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window] = false;
                break;
            case XCB_CONFIGURE_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
                if (const auto found = shadowed.find(notify.window); found != shadowed.end()) {
                    found->second.width = notify.width;
                    found->second.height = notify.height;
                    fitContent(found->second);
                }
                break;
            }
            case XCB_BUTTON_PRESS: {
                const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
                ++buttonPresses[{press.event, press.detail}];
                break;
            }
            case XCB_KEY_PRESS: {
                const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
                ++keyPresses[{press.event, press.detail}];
                break;
            }
            default: break;
        }
    }

    // Handles events until `done()` holds or the deadline passes.
    bool waitUntil(Clock::time_point deadline, const std::function<bool()>& done) {
        while (true) {
            while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) handle(*event);
            if (done()) return true;
            // done() read replies; events that came with them are queued already.
            if (Reply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection)}) {
                handle(*event);
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection)) return false;
            pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&descriptor, 1, int(left.count()) + 1);
        }
    }

    std::optional<std::uint32_t> wmState(xcb_window_t window) {
        const xcb_atom_t wmStateAtom = atom("WM_STATE");
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wmStateAtom, wmStateAtom, 0, 2), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    bool rootHas(const char* property) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen->root, atom(property), XCB_ATOM_ANY, 0, 0), nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    }

    bool listedIn(const char* list, xcb_window_t window) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen->root, atom(list), XCB_ATOM_WINDOW, 0, 4096), nullptr));
        if (!reply) return false;
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::find(windows, windows + count, window) != windows + count;
    }

    std::optional<xcb_window_t> named(const std::string& name) {
        const auto found = windows.find(name);
        if (found == windows.end()) return std::nullopt;
        return found->second;
    }

    // A 32-bit TrueColor visual, whose alpha a compositor honours; nothing without one.
    std::optional<xcb_visualid_t> argbVisual() {
        for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
            if (depths.data->depth != 32) continue;
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return visuals.data->visual_id;
            }
        }
        return std::nullopt;
    }

    // Keeps the opaque content inside the shadow margins, as the client's own frame is drawn.
    void fitContent(const Shadowed& shadow) {
        const std::uint32_t values[] = {shadow.left, shadow.top,
                                        std::max<std::uint32_t>(1, shadow.width - shadow.left - shadow.right),
                                        std::max<std::uint32_t>(1, shadow.height - shadow.top - shadow.bottom)};
        xcb_configure_window(
            connection, shadow.content,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }

    // _GTK_FRAME_EXTENTS: the margins of the window that are its shadow, not the window.
    void setShadow(xcb_window_t window, Shadowed& shadow) {
        const std::uint32_t extents[] = {shadow.left, shadow.right, shadow.top, shadow.bottom};
        setProperty(window, atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, extents);
        fitContent(shadow);
    }

    // A window as a client that draws its own frame makes one: on an ARGB visual with
    // transparent margins and an opaque content, asking the window manager for no decorations
    // (_MOTIF_WM_HINTS). The visual's colormap and depth differ from root's.
    xcb_window_t createShadowed(int x, int y, int width, int height, std::uint32_t eventMask, Shadowed shadow) {
        const xcb_window_t window = xcb_generate_id(connection);
        const std::optional<xcb_visualid_t> visual = argbVisual();
        const std::uint8_t depth = visual ? 32 : screen->root_depth;
        const xcb_visualid_t visualId = visual.value_or(screen->root_visual);
        const xcb_colormap_t colormap = xcb_generate_id(connection);
        xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visualId);
        const std::uint32_t transparent = 0;
        const std::uint32_t values[] = {transparent, transparent, eventMask, colormap};
        xcb_create_window(connection, depth, window, screen->root, std::int16_t(x), std::int16_t(y),
                          std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visualId,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
        shadow.content = xcb_generate_id(connection);
        shadow.width = std::uint32_t(width);
        shadow.height = std::uint32_t(height);
        const std::uint32_t opaqueWhite = 0xffffffff;
        xcb_create_window(connection, depth, shadow.content, window, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          visualId, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL,
                          std::array{opaqueWhite, transparent}.data());
        xcb_map_window(connection, shadow.content);
        constexpr std::uint32_t motifDecorations = 2;
        const std::uint32_t motif[] = {motifDecorations, 0, 0, 0, 0};
        setProperty(window, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, 5, motif);
        setShadow(window, shadowed[window] = shadow);
        return window;
    }

    std::string open(std::istringstream& in) {
        std::string name;
        int x = 0, y = 0, width = 0, height = 0;
        if (!(in >> name >> x >> y >> width >> height) || width <= 0 || height <= 0) {
            return error(
                "usage: open NAME x y w h [dialog|utility|dock] [skip-taskbar] [transient-for NAME] [min WxH] [base "
                "WxH] "
                "[inc WxH] [aspect W:H] [max WxH] [shadow L,R,T,B] [maximised] "
                "[net-wm-pid N] [class CLASS] [title ...]");
        }
        if (windows.count(name)) return error("window " + name + " exists");
        const char* type = "_NET_WM_WINDOW_TYPE_NORMAL";
        bool skipTaskbar = false;
        std::optional<xcb_window_t> transientFor;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> minimum, maximum, base, increment, aspect;
        std::optional<Shadowed> shadow;
        bool maximised = false;
        std::optional<std::uint32_t> netWmPid = std::uint32_t(::getpid());
        std::string title = name;
        std::string windowClass = "PivoraTestClient";
        std::string option;
        while (in >> option) {
            if (option == "dialog") {
                type = "_NET_WM_WINDOW_TYPE_DIALOG";
            } else if (option == "utility") {
                type = "_NET_WM_WINDOW_TYPE_UTILITY";
            } else if (option == "dock") {
                type = "_NET_WM_WINDOW_TYPE_DOCK";
            } else if (option == "skip-taskbar") {
                skipTaskbar = true;
            } else if (option == "transient-for") {
                std::string parent;
                in >> parent;
                transientFor = named(parent);
                if (!transientFor) return error("no window " + parent);
            } else if (option == "min" || option == "max" || option == "base" || option == "inc" ||
                       option == "aspect") {
                std::string size;
                in >> size;
                unsigned w = 0, h = 0;
                if (std::sscanf(size.c_str(), option == "aspect" ? "%u:%u" : "%ux%u", &w, &h) != 2) {
                    return error("bad " + option + " " + size);
                }
                auto& pair = option == "min"    ? minimum
                             : option == "max"  ? maximum
                             : option == "base" ? base
                             : option == "inc"  ? increment
                                                : aspect;
                pair = {{w, h}};
            } else if (option == "shadow") {
                std::string margins;
                Shadowed margin;
                if (!(in >> margins) || std::sscanf(margins.c_str(), "%u,%u,%u,%u", &margin.left, &margin.right,
                                                    &margin.top, &margin.bottom) != 4) {
                    return error("usage: shadow L,R,T,B");
                }
                shadow = margin;
            } else if (option == "maximised") {
                maximised = true;
            } else if (option == "net-wm-pid") {
                std::uint32_t pid = 0;
                if (!(in >> pid)) return error("usage: net-wm-pid N");
                netWmPid = pid == 0 ? std::nullopt : std::optional(pid);
            } else if (option == "class") {
                if (!(in >> windowClass)) return error("usage: class CLASS");
            } else if (option == "title") {
                title = restOf(in);
                break;
            } else {
                return error("unknown option " + option);
            }
        }

        const std::uint32_t eventMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
                                        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS;
        xcb_window_t window = XCB_WINDOW_NONE;
        if (shadow) {
            window = createShadowed(x, y, width, height, eventMask, *shadow);
        } else {
            window = xcb_generate_id(connection);
            const std::uint32_t values[] = {screen->white_pixel, eventMask};
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(x), std::int16_t(y),
                              std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        }

        // WM_NORMAL_HINTS (ICCCM 4.1.2.3): user-given position and size, so the window
        // manager places the frame where asked; the constraints given.
        constexpr std::uint32_t usPosition = 1, usSize = 2, pMinSize = 16, pMaxSize = 32, pResizeInc = 64,
                                pAspect = 128, pBaseSize = 256;
        std::uint32_t hints[18] = {};
        hints[0] = usPosition | usSize;
        hints[1] = std::uint32_t(x);
        hints[2] = std::uint32_t(y);
        hints[3] = std::uint32_t(width);
        hints[4] = std::uint32_t(height);
        const auto put = [&hints](const auto& pair, std::uint32_t flag, std::size_t item) {
            if (!pair) return;
            hints[0] |= flag;
            hints[item] = pair->first;
            hints[item + 1] = pair->second;
        };
        put(minimum, pMinSize, 5);
        put(maximum, pMaxSize, 7);
        put(increment, pResizeInc, 9);
        put(base, pBaseSize, 15);
        // A fixed ratio: the least and the greatest are the same.
        put(aspect, pAspect, 11);
        put(aspect, pAspect, 13);
        setProperty(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        setClass(window, windowClass);
        if (netWmPid) setProperty(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &*netWmPid);
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        setProperty(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, std::uint32_t(std::strlen(host)), host);
        const xcb_atom_t typeAtom = atom(type);
        setProperty(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &typeAtom);
        if (typeAtom == atom("_NET_WM_WINDOW_TYPE_DOCK")) {
            // EWMH 5.10: a panel at the top edge keeps the rows down to its bottom, across its width.
            std::uint32_t strut[12] = {};
            strut[2] = std::uint32_t(y + height);
            strut[8] = std::uint32_t(x);
            strut[9] = std::uint32_t(x + width - 1);
            setProperty(window, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
        }
        // EWMH 5.7: a client sets its initial states before mapping.
        std::vector<xcb_atom_t> states;
        if (skipTaskbar) states.push_back(atom("_NET_WM_STATE_SKIP_TASKBAR"));
        if (maximised) {
            states.push_back(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
            states.push_back(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
        }
        if (!states.empty()) {
            setProperty(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, std::uint32_t(states.size()), states.data());
        }
        if (transientFor) setProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &*transientFor);
        setTitle(window, title);
        windows[name] = window;
        return mapManaged(name, window);
    }

    // EWMH _NET_WM_STATE add or remove of full screen, from an application (a video
    // player's own full-screen key).
    void setFullScreen(xcb_window_t window, bool on) {
        constexpr std::uint32_t stateRemove = 0, stateAdd = 1, sourceApplication = 1;
        sendToRoot(window, atom("_NET_WM_STATE"),
                   {on ? stateAdd : stateRemove, atom("_NET_WM_STATE_FULLSCREEN"), 0, sourceApplication});
    }

    // Maps the window and answers once the window manager manages it.
    std::string mapManaged(const std::string& name, xcb_window_t window) {
        xcb_map_window(connection, window);
        xcb_flush(connection);
        constexpr std::uint32_t normalState = 1;
        const bool managed = waitUntil(Clock::now() + managedTimeout, [&] {
            // The window manager updates the two lists one after the other; xfwm4 writes the
            // stacking list only once it stacks a second client.
            return mapped[window] && wmState(window) == normalState && listedIn("_NET_CLIENT_LIST", window) &&
                   (listedIn("_NET_CLIENT_LIST_STACKING", window) || !rootHas("_NET_CLIENT_LIST_STACKING"));
        });
        return managed ? ok(window) : error("window " + name + " was not managed in time");
    }

    // A pop-up menu as toolkits make one: override-redirect, typed, mapped at once.
    std::string openMenu(std::istringstream& in) {
        std::string name;
        int x = 0, y = 0;
        if (!(in >> name >> x >> y)) return error("usage: menu NAME x y");
        if (windows.count(name)) return error("window " + name + " exists");
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(x), std::int16_t(y), 120,
                          160, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
        setProperty(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
        xcb_map_window(connection, window);
        windows[name] = window;
        sync();
        return ok(window);
    }

    // A client's request to the window manager (ICCCM 4.1.4, EWMH): a message to root.
    void sendToRoot(xcb_window_t window, xcb_atom_t type, std::initializer_list<std::uint32_t> values) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        std::copy(values.begin(), values.end(), message.data.data32);
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    }

    std::string withdraw(xcb_window_t window) {
        xcb_unmap_window(connection, window);
        // ICCCM 4.1.4: also a synthetic UnmapNotify to root, for reparenting managers.
        xcb_unmap_notify_event_t notify;
        std::memset(&notify, 0, sizeof notify);
        notify.response_type = XCB_UNMAP_NOTIFY;
        notify.event = screen->root;
        notify.window = window;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&notify));
        sync();
        return ok(window);
    }

    // "-" removes the property.
    std::string setEdid(const std::string& hex) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            bytes.push_back(std::uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
        }
        Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, screen->root), nullptr));
        if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources.get()) == 0) {
            return error("no output");
        }
        const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
        if (hex == "-") {
            xcb_randr_delete_output_property(connection, output, atom("EDID"));
            sync();
            return "ok";
        }
        const xcb_void_cookie_t changed =
            xcb_randr_change_output_property_checked(connection, output, atom("EDID"), XCB_ATOM_INTEGER, 8,
                                                     XCB_PROP_MODE_REPLACE, std::uint32_t(bytes.size()), bytes.data());
        Reply<xcb_generic_error_t> failed(xcb_request_check(connection, changed));
        return failed ? error("cannot set EDID") : "ok";
    }

    std::string execute(const std::string& line) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "open") return open(in);
        if (command == "quit") {
            quit = true;
            return "ok";
        }
        if (command == "menu") return openMenu(in);
        if (command == "edid") {
            std::string hex;
            in >> hex;
            return setEdid(hex);
        }
        std::string name;
        in >> name;
        const std::optional<xcb_window_t> window = named(name);
        if (!window) return error("no window " + name);
        if (command == "title" || command == "legacy-title") {
            const std::string title = restOf(in);
            if (command == "title") {
                setTitle(*window, title);
            } else {
                xcb_delete_property(connection, *window, atom("_NET_WM_NAME"));
                const std::string latin1 = toLatin1(title);
                setProperty(*window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, std::uint32_t(latin1.size()), latin1.data());
            }
        } else if (command == "class") {
            std::string windowClass;
            if (!(in >> windowClass)) return error("usage: class NAME CLASS");
            setClass(*window, windowClass);
        } else if (command == "move" || command == "resize") {
            std::int32_t first = 0, second = 0;
            if (!(in >> first >> second)) return error("usage: " + command + " NAME a b");
            const std::uint32_t values[] = {std::uint32_t(first), std::uint32_t(second)};
            xcb_configure_window(connection, *window,
                                 command == "move" ? XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y
                                                   : XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
        } else if (command == "min") {
            // A new minimum size, as a client whose content grew sets it.
            std::string size;
            unsigned w = 0, h = 0;
            if (!(in >> size) || std::sscanf(size.c_str(), "%ux%u", &w, &h) != 2) return error("usage: min NAME WxH");
            constexpr std::uint32_t pMinSize = 16;
            std::uint32_t hints[18] = {pMinSize, 0, 0, 0, 0, w, h};
            setProperty(*window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        } else if (command == "shadow") {
            // New margins, as a client sets them when it is maximised or tiled.
            const auto found = shadowed.find(*window);
            if (found == shadowed.end()) return error("window " + name + " has no shadow");
            Shadowed& shadow = found->second;
            if (!(in >> shadow.left >> shadow.right >> shadow.top >> shadow.bottom)) {
                return error("usage: shadow NAME L R T B");
            }
            setShadow(*window, shadow);
        } else if (command == "maximise") {
            // EWMH _NET_WM_STATE add, both ways, from an application.
            constexpr std::uint32_t stateAdd = 1, sourceApplication = 1;
            sendToRoot(*window, atom("_NET_WM_STATE"),
                       {stateAdd, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                        sourceApplication});
        } else if (command == "fullscreen" || command == "unfullscreen") {
            setFullScreen(*window, command == "fullscreen");
        } else if (command == "minimise") {
            constexpr std::uint32_t iconicState = 3;
            sendToRoot(*window, atom("WM_CHANGE_STATE"), {iconicState});
        } else if (command == "opacity") {
            double fraction = 0;
            if (!(in >> fraction) || fraction < 0 || fraction > 1) return error("usage: opacity NAME 0..1");
            const std::uint32_t value = std::uint32_t(fraction * 0xffffffffu);
            setProperty(*window, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &value);
        } else if (command == "icon") {
            std::vector<std::uint32_t> values;
            std::string size;
            while (in >> size) {
                unsigned width = 0, height = 0;
                if (std::sscanf(size.c_str(), "%ux%u", &width, &height) != 2) return error("bad size " + size);
                values.push_back(width);
                values.push_back(height);
                for (std::uint32_t i = 0; i < width * height; ++i)
                    values.push_back(0xff000000u | width << 16 | (i & 0xffff));
            }
            setProperty(*window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, std::uint32_t(values.size()),
                        values.data());
        } else if (command == "withdraw") {
            return withdraw(*window);
        } else if (command == "show") {
            return mapManaged(name, *window);
        } else if (command == "presses" || command == "keys") {
            // What has arrived so far.
            waitUntil(Clock::now(), [] { return false; });
            int code = 0;
            if (!(in >> code)) return error("usage: " + command + " NAME CODE");
            auto& counts = command == "presses" ? buttonPresses : keyPresses;
            return "ok " + std::to_string(counts[{*window, code}]);
        } else if (command == "close") {
            xcb_destroy_window(connection, *window);
            windows.erase(name);
            mapped.erase(*window);
            shadowed.erase(*window);
        } else {
            return error("unknown command " + command);
        }
        sync();
        return ok(*window);
    }
};

std::unique_ptr<TestClient> TestClient::connect(const std::string& displayName, std::string& why) {
    auto state = std::make_unique<State>();
    int screenNumber = 0;
    state->connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (xcb_connection_has_error(state->connection)) {
        why = "cannot connect to the X display";
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(state->connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        why = "no such screen";
        return nullptr;
    }
    state->screen = screens.data;
    // The client lists live on root: their PropertyNotify ends the wait of "open".
    const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(state->connection, state->screen->root, XCB_CW_EVENT_MASK, &rootMask);
    return std::unique_ptr<TestClient>(new TestClient(std::move(state)));
}

TestClient::TestClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
TestClient::~TestClient() = default;

std::string TestClient::execute(const std::string& line) { return state_->execute(line); }
bool TestClient::quitRequested() const { return state_->quit; }

}  // namespace pivora
