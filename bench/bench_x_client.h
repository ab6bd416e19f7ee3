// The benchmarks' own X connection: it types with XTEST, watches root's children (the
// window manager's frames) for the effect of a raise, and raises or grabs keys itself for
// the bare baselines.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace pivora {

using BenchClock = std::chrono::steady_clock;

// How long any awaited effect may take on a loaded machine.
constexpr auto benchEffectDeadline = std::chrono::seconds(5);

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline double micros(BenchClock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

using EventMatch = std::function<bool(const xcb_generic_event_t&)>;

// The window's ConfigureNotify (a restack reports one).
EventMatch configured(xcb_window_t window);
// A KeyPress of this X keycode.
EventMatch pressed(xcb_keycode_t key);

class BenchXClient {
public:
    BenchXClient();
    ~BenchXClient();
    BenchXClient(const BenchXClient&) = delete;
    BenchXClient& operator=(const BenchXClient&) = delete;

    bool ok() const;
    bool hasXTest() const;

    // From now on, the frames' ConfigureNotify events come in.
    void watchFrames();
    // The window manager's frame around a client: its ancestor that is a child of root.
    std::optional<xcb_window_t> frameOf(xcb_window_t window);
    xcb_window_t activeWindow();

    // False when another client holds Ctrl+Alt+`key` (BadAccess).
    bool grabControlAlt(xcb_keycode_t key);
    void holdControlAlt(bool down);
    void tap(xcb_keycode_t key);
    // XTEST pointer input, sent at once: a move to a point of root, a button's press and
    // release.
    void moveTo(int x, int y);
    void click(std::uint8_t button);

    // EWMH _NET_RESTACK_WINDOW: source indication 2, no sibling, Above.
    void restack(xcb_window_t client);
    // EWMH _NET_ACTIVE_WINDOW: source indication 2, the current time.
    void activate(xcb_window_t client);

    // Every request sent before has been handled.
    void roundTrip();
    // Forgets what came in so far, so that only later events count.
    void drain();
    // When the next event that `matches` arrived; nothing when none came in time.
    std::optional<BenchClock::time_point> next(const EventMatch& matches);

private:
    void fakeKey(std::uint8_t type, xcb_keycode_t key);
    // A client message about `client` to the window manager.
    void sendToRoot(xcb_window_t client, xcb_atom_t type, const std::array<std::uint32_t, 3>& data);
    xcb_atom_t atom(std::string_view name);

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
    xcb_atom_t restack_ = XCB_ATOM_NONE;
};

}  // namespace pivora
