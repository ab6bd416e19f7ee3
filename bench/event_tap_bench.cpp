// The event tap's cost on the virtual desktop: the time and the allocations on the tap's
// thread per raw motion event and per wheel step, and how long the pointer stays frozen per
// grabbed wheel step, against a bare program that grabs the same button and answers at once.
//
// Run it as
//   scripts/xsession run -- build/bench/event_tap_bench
//
// The tap runs with its controller, the slot trigger Alt (option) and one slot covering the
// screen with a window in it, so every Alt+wheel step is held back and swallowed. The frozen
// time of a step is timed from sending the XTEST press, release and a relative motion in one
// batch to the raw motion reaching a listener of the bench's own: the server holds the
// motion back until the grabber has answered the press.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_x_client.h"
#include "desktop/linux/steady_clock.h"
#include "desktop/linux/timer_thread.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/input/x11_event_tap.h"
#include "input/event_tap_controller.h"
#include "support/log_capture.h"

namespace {

// Allocations counted per thread, to tell whether the tap's hot path allocates.
thread_local long allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// Kept out of line: inlined, g++ pairs the free() with the replaced new and warns.
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace pivora {
namespace {

using Clock = BenchClock;
constexpr xcb_keycode_t altKey = 64;
constexpr int steps = 200;

// Times the handler's calls and counts what they allocate, per kind of event.
class TimedTap final : public EventTap {
public:
    explicit TimedTap(EventTap& inner) : inner_(inner) { samples_.reserve(4 * steps); }

    struct Sample {
        TapEventKind kind;
        double micros;
        long allocations;
    };

    bool start(Handler handler, std::string& why) override {
        handler_ = std::move(handler);
        return inner_.start(
            [this](const TapEvent& event, TapPointer& pointer) {
                const long before = allocations;
                const Clock::time_point start = Clock::now();
                const bool swallow = handler_(event, pointer);
                const double spent = pivora::micros(Clock::now() - start);
                if (recording_ && samples_.size() < samples_.capacity()) {
                    samples_.push_back({event.kind, spent, allocations - before});
                }
                return swallow;
            },
            why);
    }
    void stop() override { inner_.stop(); }
    void setSwallowedModifiers(EventFlags modifiers) override { inner_.setSwallowedModifiers(modifiers); }
    void closeContextMenu(std::function<void(const ContextMenuClosing&)> done) override {
        inner_.closeContextMenu(std::move(done));
    }

    void record(bool on) { recording_ = on; }
    // Read once the tap is stopped.
    std::vector<Sample> samples() const { return samples_; }

private:
    EventTap& inner_;
    Handler handler_;
    std::atomic<bool> recording_ = false;
    std::vector<Sample> samples_;
};

// XTEST input and a raw-motion listener, each on a connection of its own.
class Pointer {
public:
    Pointer() : input_(xcb_connect(nullptr, nullptr)), listener_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(input_)).data->root;
        const Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(listener_, xcb_input_xi_query_version(listener_, 2, 2), nullptr));
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
        xcb_input_xi_select_events(listener_, root_, 1, &mask.head);
        opcode_ = xcb_get_extension_data(listener_, &xcb_input_id)->major_opcode;
        sync(listener_);
    }
    ~Pointer() {
        xcb_disconnect(input_);
        xcb_disconnect(listener_);
    }

    void key(bool down, xcb_keycode_t key) {
        xcb_test_fake_input(input_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync(input_);
    }
    void moveBy(int dx) {
        xcb_test_fake_input(input_, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE, std::int16_t(dx), 0, 0);
        sync(input_);
    }

    // One wheel step down and a move right behind it; how long until the move came out.
    std::optional<double> frozenStep(int dx) {
        drain();
        const Clock::time_point sent = Clock::now();
        xcb_test_fake_input(input_, XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(input_, XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(input_, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE, std::int16_t(dx), 0, 0);
        xcb_flush(input_);
        while (const Reply<xcb_generic_event_t> event{xcb_wait_for_event(listener_)}) {
            const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(*event);
            if ((event->response_type & 0x7F) == XCB_GE_GENERIC && generic.extension == opcode_ &&
                generic.event_type == XCB_INPUT_RAW_MOTION) {
                return micros(Clock::now() - sent);
            }
            if (Clock::now() - sent > benchEffectDeadline) break;
        }
        return std::nullopt;
    }

private:
    static void sync(xcb_connection_t* connection) {
        const Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    void drain() {
        sync(listener_);
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(listener_)}) {
        }
    }

    xcb_connection_t* input_;
    xcb_connection_t* listener_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::uint8_t opcode_ = 0;
};

// The bare baseline: grabs button 5 with Alt (and Num Lock) on root and answers each press
// with AsyncPointer the moment it arrives.
class BareGrabber {
public:
    BareGrabber() : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        for (const std::uint16_t modifiers :
             {std::uint16_t(XCB_MOD_MASK_1), std::uint16_t(XCB_MOD_MASK_1 | XCB_MOD_MASK_2)}) {
            xcb_grab_button(connection_, 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                            XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 5, modifiers);
        }
        const Reply<xcb_get_input_focus_reply_t> synced(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        thread_ = std::thread([this] {
            while (const Reply<xcb_generic_event_t> event{xcb_wait_for_event(connection_)}) {
                if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS) {
                    const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(*event);
                    xcb_allow_events(connection_, XCB_ALLOW_ASYNC_POINTER, press.time);
                    xcb_flush(connection_);
                }
            }
        });
    }
    ~BareGrabber() {
        // A connection shut down ends the wait above.
        ::shutdown(xcb_get_file_descriptor(connection_), SHUT_RDWR);
        thread_.join();
        xcb_disconnect(connection_);
    }

private:
    xcb_connection_t* connection_;
    std::thread thread_;
};

// The tap with its controller: Alt is the slot trigger and one slot with a window covers
// the screen; what reaches the main thread is dropped.
struct TapScene {
    TapScene() {
        const SlotKey key{"main", SlotID{0}};
        controller = EventTapController::create({.tap = tap,
                                                 .clock = clock,
                                                 .scheduler = scheduler,
                                                 .log = logs.log(),
                                                 .postToMain = [](std::function<void()>) {},
                                                 .switchSlot = {}});
        controller->setConfig({.mode = MouseSwitchMode::option,
                               .monitorMode = MonitorSwitchMode::off,
                               .slotFrames = {{{key, {0, 0, 100000, 100000}}}},
                               .slotCounts = {{key, 1}}});
    }

    LogCapture logs;
    SteadyClock clock;
    TimerThread scheduler;
    X11EventTap x11{""};
    TimedTap tap{x11};
    std::shared_ptr<EventTapController> controller;
};

double medianOf(const std::vector<TimedTap::Sample>& samples, TapEventKind kind, long& allocationsSeen) {
    std::vector<double> times;
    allocationsSeen = 0;
    for (const TimedTap::Sample& sample : samples) {
        if (sample.kind != kind) continue;
        times.push_back(sample.micros);
        allocationsSeen += sample.allocations;
    }
    return median(times);
}

// Frozen time of `count` Alt+wheel steps, whoever grabs.
std::vector<double> frozenSteps(Pointer& pointer, int count) {
    std::vector<double> times;
    pointer.key(true, altKey);
    for (int i = 0; i < count; ++i) {
        if (const std::optional<double> frozen = pointer.frozenStep(i % 2 == 0 ? 1 : -1)) times.push_back(*frozen);
    }
    pointer.key(false, altKey);
    return times;
}

void tapCost(benchmark::State& state) {
    Pointer pointer;
    TapScene scene;
    if (!scene.controller->start()) {
        state.SkipWithError("the event tap did not start (no XInput 2.1?)");
        return;
    }
    std::vector<double> frozen;
    for (auto _ : state) {
        scene.tap.record(true);
        for (int i = 0; i < steps; ++i) pointer.moveBy(i % 2 == 0 ? 1 : -1);
        frozen = frozenSteps(pointer, steps);
        scene.tap.record(false);
    }
    scene.controller.reset();
    const std::vector<TimedTap::Sample> samples = scene.tap.samples();
    long motionAllocations = 0, wheelAllocations = 0;
    state.counters["motion_us"] = medianOf(samples, TapEventKind::motion, motionAllocations);
    state.counters["wheel_us"] = medianOf(samples, TapEventKind::wheel, wheelAllocations);
    state.counters["motion_allocs"] = double(motionAllocations);
    state.counters["wheel_allocs_per_step"] = double(wheelAllocations) / steps;
    state.counters["frozen_us"] = median(frozen);
}

// Rounds alternate between the tap and the bare grabber, so that both meet the same load.
void frozenAgainstBareGrabber(benchmark::State& state) {
    Pointer pointer;
    std::vector<double> ours, bare;
    for (auto _ : state) {
        for (int round = 0; round < 4; ++round) {
            {
                TapScene scene;
                if (!scene.controller->start()) {
                    state.SkipWithError("the event tap did not start");
                    return;
                }
                for (double each : frozenSteps(pointer, steps / 4)) ours.push_back(each);
            }
            {
                const BareGrabber grabber;
                for (double each : frozenSteps(pointer, steps / 4)) bare.push_back(each);
            }
        }
    }
    state.counters["frozen_ostrel_us"] = median(ours);
    state.counters["frozen_bare_us"] = median(bare);
    state.counters["frozen_ratio"] = median(ours) / median(bare);
}

BENCHMARK(tapCost)->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(frozenAgainstBareGrabber)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();
