// The running program on the virtual desktop with the benchmarks' scene registered, and a
// bare key grabber beside it, for the benchmarks that time a key press to the window on top.
//
// The scene: ostrel started with a fresh configuration whose shortcuts register the focused
// window into the left (Ctrl+Alt+1) or right (Ctrl+Alt+2) slot and switch the left slot
// (Ctrl+Alt+3), and the wheel turned with Ctrl held switches a slot; three windows of one test
// client registered left, one window of a second
// client right, which keeps the focus. Ctrl+Alt+5 goes to the bare grabber, which raises the
// next left window itself (_NET_RESTACK_WINDOW, EWMH source indication 2, detail Above).
// Both presses are timed from the XTEST key press to the frame's ConfigureNotify seen on the
// observer's own connection.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_x_client.h"
#include "settings/hot_key_table.h"
#include "support/spawned_program.h"
#include "support/temp_folder.h"
#include "support/test_client_process.h"

namespace pivora {

// A number field ("VmRSS:", "voluntary_ctxt_switches:") of a /proc status file.
std::optional<long> statusField(const std::filesystem::path& file, std::string_view name);

// The real program with a configuration, state and runtime folder of its own.
class Ostrel {
public:
    Ostrel() = default;
    ~Ostrel();
    Ostrel(const Ostrel&) = delete;
    Ostrel& operator=(const Ostrel&) = delete;

    pid_t pid() const { return program_.pid; }

    // Starts it with these shortcuts and waits for its launch line.
    bool start(const HotKeyTable& shortcuts, std::string& error);
    // How many messages of the log start with `prefix`.
    std::size_t loggedCount(const std::string& prefix) const;
    // Waits until the log holds `count` messages starting with `prefix`.
    bool logged(const std::string& prefix, std::size_t count = 1) const;

private:
    const TempFolder temp_;
    const std::filesystem::path folder_ = temp_.path();
    SpawnedProgram program_;
};

// One round's key press to window on top, in microseconds.
struct RoundTimes {
    double ostrel = 0;
    double bare = 0;
};

class OstrelDesk {
public:
    // Grabs the bare key, starts ostrel and registers the scene; the reason when it failed.
    std::optional<std::string> start();

    pid_t ostrelPid() const { return ostrel_.pid(); }

    // Ctrl+Alt held down by XTEST (a user cycling keeps them down between presses).
    void holdControlAlt(bool down) { observer_.holdControlAlt(down); }
    // One press of ostrel's switch or the bare grabber's key, with Ctrl+Alt held: the
    // microseconds until the next left window's frame is on top, nothing when it never came.
    std::optional<double> pressOstrel();
    std::optional<double> pressBare();
    // After a quiet second ostrel's switch, then its result; after another the bare
    // grabber's restack, each with Ctrl+Alt held down around it. The reason when one failed.
    std::optional<std::string> quietRound(RoundTimes& times);
    // After a quiet second ostrel's switch by its shortcut, then after another by the wheel
    // (one step down over the left slot), each with Ctrl+Alt held and followed by its
    // result. The reason when one failed.
    std::optional<std::string> wheelRound(double& shortcutMicros, double& wheelMicros);
    // After other windows were opened: the front left window back on top of them and the
    // focus back on the right window, as before they came.
    bool restoreScene();

private:
    // `input` by XTEST: the microseconds until the next left window's frame is on top.
    std::optional<double> timedInput(const std::function<void()>& input, bool bare);

    BenchXClient observer_;
    BenchXClient grabber_;
    Ostrel ostrel_;
    TestClientProcess leftApp_;
    TestClientProcess rightApp_;
    std::vector<xcb_window_t> leftWindows_;
    std::vector<xcb_window_t> leftFrames_;
    xcb_window_t rightWindow_ = XCB_WINDOW_NONE;
    std::size_t shown_ = 0;  // which left window is in front
};

}  // namespace pivora
