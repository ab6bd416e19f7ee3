// A desktop written down as facts for the identity-proof tests: both window lists, the
// window numbers the desktop names, the applications and processes, built into the
// RestoreEnvironment the proofs read. Every fact defaults to the plainest desktop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "persistence/restore_environment.h"

namespace pivora {

struct EnvironmentScene {
    using App = RestoreEnvironment::App;
    enum class Kind { standard, minimized, fullScreen, dialog };

    // The application `add`, `stack` and `place` give windows to, where `add` puts its
    // accessibility windows, and the kernel's start of every process.
    static constexpr std::int32_t pid = 500;
    static constexpr Rect frame{100, 50, 800, 600};
    static constexpr double start = 1'700'000'000.25;

    bool trusted = true;
    bool listUnavailable = false;  // the window-server list cannot be read
    std::set<std::string> activeDisplays;
    std::vector<CGWindowFact> cg;
    std::optional<std::vector<CGWindowFact>> fresh;  // none: the same list again
    std::vector<AXWindowFact> ax;
    std::map<std::uint32_t, std::uint32_t> numbers;  // the window numbers the desktop names, by element handle
    bool everyNumberNamed = false;                   // the desktop names each window's number: its handle, as on X11
    std::map<std::int32_t, App> apps;                // the running applications
    std::set<std::int32_t> unlisted;                 // processes that run without an application face
    std::set<std::int32_t> gone;                     // processes that have exited
    std::set<std::pair<std::int32_t, std::uint32_t>>
        withdrawn;                                 // (owner, number): in no list, hidden by its application
    std::map<std::uint32_t, std::string> classes;  // the class each element handle names; none: it names none
    ProcessPresence unnamedProcesses = ProcessPresence::exists();  // what the probe says of any other process
    bool probes = true;                                            // whether the environment has a presence probe
    std::map<std::int32_t, std::optional<double>> starts;          // kernel starts other than `start`; none: unreadable
    std::map<std::int32_t, BootStart> bootStarts;                  // the starts in boot ticks the desktop reads
    std::function<StackFrontCheck(std::int32_t, const Rect&)> stackFrontCheck;
    std::function<bool(const Element&, const Element&)> same;

    // A frame of its own for each handle, far from the others.
    static Rect ownFrame(std::uint32_t handle) { return {100.0 * handle, 50, 800, 600}; }

    // A window of `pid` both lists show: the server's bounds as given, the accessibility
    // frame at `frame`.
    EnvironmentScene& add(std::uint32_t handle, std::uint32_t number, Rect bounds = frame) {
        cg.push_back({number, pid, bounds});
        ax.push_back({Element::forWindow(pid, handle), frame, true});
        return *this;
    }
    // `count` windows at `frame`: handles 1, 2, … numbered 11, 12, …
    EnvironmentScene& stack(std::size_t count) {
        for (std::uint32_t i = 1; i <= count; ++i) add(i, 10 + i);
        return *this;
    }
    // A window of `pid` both lists show at the handle's own frame.
    EnvironmentScene& place(std::uint32_t handle, std::uint32_t number) {
        cg.push_back({number, pid, ownFrame(handle)});
        ax.push_back({Element::forWindow(pid, handle), ownFrame(handle), true});
        return *this;
    }
    // A window of `owner` both lists show at `bounds`; its element handle is its number.
    EnvironmentScene& window(std::int32_t owner, std::uint32_t number, Rect bounds = frame,
                             Kind kind = Kind::standard) {
        cg.push_back({number, owner, bounds});
        ax.push_back({Element::forWindow(owner, number), bounds, kind == Kind::standard, kind == Kind::minimized,
                      kind == Kind::fullScreen});
        return *this;
    }
    // Both lists forget the window with that number and handle.
    EnvironmentScene& closed(std::uint32_t number) {
        std::erase_if(cg, [number](const CGWindowFact& w) { return w.id == number; });
        std::erase_if(ax, [number](const AXWindowFact& w) { return w.element.window == number; });
        return *this;
    }
    // A window of `owner` that its application hid: in no list; its element handle is its number.
    EnvironmentScene& hiddenByItsApplication(std::int32_t owner, std::uint32_t number) {
        withdrawn.emplace(owner, number);
        return *this;
    }
    // The desktop names the window with `handle` as window `number`.
    EnvironmentScene& named(std::uint32_t handle, std::uint32_t number) {
        numbers[handle] = number;
        return *this;
    }
    // The window with `handle` names `windowClass`.
    EnvironmentScene& classed(std::uint32_t handle, std::string windowClass) {
        classes[handle] = std::move(windowClass);
        return *this;
    }
    // The running application with the process id; none: no application has it.
    EnvironmentScene& app(std::int32_t owner, std::optional<App> facts) {
        if (facts) apps[owner] = *facts;
        else apps.erase(owner);
        return *this;
    }

    RestoreEnvironment env() const {
        RestoreEnvironment env;
        env.isTrusted = trusted;
        env.isDisplayActive = [active = activeDisplays](const std::string& display) {
            return active.contains(display);
        };
        env.cgListUnavailable = listUnavailable;
        if (!listUnavailable) env.cgWindows = cg;
        env.cgWindowsNow = [list = listUnavailable ? std::vector<CGWindowFact>{} : fresh.value_or(cg)] { return list; };
        env.axWindows = [windows = ax](std::int32_t asked) {
            std::vector<AXWindowFact> own;
            for (const AXWindowFact& w : windows)
                if (w.element.pid == asked) own.push_back(w);
            return own;
        };
        env.app = [known = apps](std::int32_t asked) {
            const auto found = known.find(asked);
            return found == known.end() ? std::nullopt : std::optional<App>(found->second);
        };
        env.startTime = [known = starts](std::int32_t asked) {
            const auto found = known.find(asked);
            return found == known.end() ? std::optional<double>(start) : found->second;
        };
        env.bootStart = [known = bootStarts](std::int32_t asked) {
            const auto found = known.find(asked);
            return found == known.end() ? std::nullopt : std::optional<BootStart>(found->second);
        };
        if (probes)
            env.processPresence = [gone = gone, running = apps, unlisted = unlisted,
                                   others = unnamedProcesses](std::int32_t asked) {
                if (gone.contains(asked)) return ProcessPresence::gone();
                if (running.contains(asked) || unlisted.contains(asked)) return ProcessPresence::exists();
                return others;
            };
        env.windowNumber = [known = numbers, all = everyNumberNamed](const Element& e) -> std::optional<std::uint32_t> {
            if (all) return e.window;
            const auto found = known.find(e.window);
            if (found == known.end()) return std::nullopt;
            return found->second;
        };
        env.withdrawnWindow = [hidden = withdrawn](std::int32_t owner, std::uint32_t number) {
            return hidden.contains({owner, number}) ? std::optional(Element::forWindow(owner, number)) : std::nullopt;
        };
        env.windowClass = [named = classes](const Element& e) -> std::optional<std::string> {
            const auto found = named.find(e.window);
            if (found == named.end()) return std::nullopt;
            return found->second;
        };
        if (stackFrontCheck) env.stackFrontCheck = stackFrontCheck;
        if (same) env.same = same;
        return env;
    }
};

}  // namespace pivora
