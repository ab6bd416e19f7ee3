// The shortcut centre: registers one global shortcut per action that has a recorded shortcut,
// and turns a press into the action's handler on the thread the press arrives on, so that
// the handler can hand it straight to the thread that acts on it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "desktop/hot_keys.h"
#include "display/slot_id.h"
#include "settings/hot_key_action.h"
#include "settings/hot_key_spec.h"
#include "settings/hot_key_table.h"

namespace pivora {

class Log;

class HotKeyCenter {
public:
    // Runs a block on the main thread later; callable from any thread.
    using PostToMain = std::function<void(std::function<void()>)>;
    // Whether the keyboard-target display's layout has the slot.
    using SlotExists = std::function<bool(SlotID)>;
    using Perform = std::function<void(HotKeyAction)>;

    // One registration that was tried, with the desktop's answer.
    struct Attempt {
        HotKeyAction action;
        HotKeySpec spec;
        HotKeyResult result;
    };

    // `hotKeys` must outlive the centre, which is its only user.
    HotKeyCenter(HotKeys& hotKeys, Log& log, PostToMain postToMain);
    // Takes its handlers back from `hotKeys`: no press or loss reaches a destroyed centre.
    ~HotKeyCenter();
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Main thread. Replaces every shortcut: unregisterAll(), then, for each action in
    // declaration order that has a shortcut in `table`, registers it with a handler that
    // calls `perform` with the action on the desktop's thread at each press (it must not
    // call back into the centre); a switch action whose slot `slotExists` denies is
    // left out (the register and display actions never are). Logs a line per action. A
    // shortcut that fails leaves the others as they are. Returns the registrations tried,
    // in order; the actions left out or without a shortcut have none.
    std::vector<Attempt> registerAll(const HotKeyTable& table, const SlotExists& slotExists, const Perform& perform);

    // Main thread. Releases every shortcut and forgets every handler: once it returns, no
    // press calls a handler of before. Logs nothing.
    void unregisterAll();
    // Main thread. The same, but status() keeps the rows of the last pass, as the shortcuts
    // are away only for a while.
    void suspend();

    // Main thread. The registrations the last pass tried, as it returned them, except that a
    // shortcut the desktop has lost since (a keyboard mapping change moved its keys to ones
    // another program holds) has the failure it met, logged as a failed registration.
    const std::vector<Attempt>& status() const { return status_; }
    // Main thread: status() changed, after a registration pass or a loss.
    std::function<void()> onStatusChanged;

private:
    using Handlers = std::map<std::uint32_t, std::function<void()>>;

    void installHandlerIfNeeded();
    // On the desktop's thread.
    void received(std::uint32_t id);
    void lost(std::uint32_t id, HotKeyResult why);
    // Main thread.
    void forget(std::uint32_t id, HotKeyResult why);

    HotKeys& hotKeys_;
    Log& log_;
    const PostToMain postToMain_;
    // Written on the main thread, read at each press, under handlersMutex_; the blocks
    // posted for a loss hold it weakly, so they may outlive the centre.
    const std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
    std::mutex handlersMutex_;
    std::vector<Attempt> status_;  // main thread only
    bool installed_ = false;
};

}  // namespace pivora
