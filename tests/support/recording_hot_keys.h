// Global shortcuts that only record what they were asked for, refuse the key codes a test
// makes fail, and deliver the presses and losses a test makes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "desktop/hot_keys.h"

namespace pivora {

class RecordingHotKeys final : public HotKeys {
public:
    bool setPressedHandler(PressedHandler handler) override {
        handler_ = live ? std::move(handler) : nullptr;
        return live;
    }
    void setLostHandler(LostHandler handler) override { lostHandler_ = std::move(handler); }
    HotKeyResult registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) override {
        const auto failure = failures.find(keyCode);
        if (failure != failures.end()) return failure->second;
        registered[id] = {keyCode, modifiers};
        return HotKeyResult::registered;
    }
    bool isRegistered(std::uint32_t id) override { return registered.contains(id); }
    bool unregisterHotKey(std::uint32_t id) override { return registered.erase(id) > 0; }
    void unregisterAll() override { registered.clear(); }
    std::optional<std::string> keyText(std::uint32_t) override { return std::nullopt; }

    // A press as the desktop's thread reports it. Any id: a press may race its
    // unregistration, and the receiver has to cope.
    void press(std::uint32_t id) const {
        if (handler_) handler_(id);
    }
    bool hasHandler() const { return static_cast<bool>(handler_); }

    // A registration a keyboard mapping change took away, reported as the desktop's thread
    // reports it.
    void lose(std::uint32_t id, HotKeyResult why) {
        registered.erase(id);
        if (lostHandler_) lostHandler_(id, why);
    }
    bool hasLostHandler() const { return static_cast<bool>(lostHandler_); }

    // The key codes of what is registered, by id.
    std::map<std::uint32_t, std::uint32_t> keyCodes() const {
        std::map<std::uint32_t, std::uint32_t> codes;
        for (const auto& [id, keys] : registered) codes[id] = keys.first;
        return codes;
    }

    bool live = true;                                                             // whether presses can arrive
    std::map<std::uint32_t, HotKeyResult> failures;                               // by key code
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> registered;  // id → key code, modifiers

private:
    PressedHandler handler_;
    LostHandler lostHandler_;
};

}  // namespace pivora
