// Global shortcuts that only record what they were asked for, and presses a test makes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "desktop/hot_keys.h"

namespace pivora {

class RecordingHotKeys final : public HotKeys {
public:
    bool setPressedHandler(PressedHandler handler) override {
        handler_ = std::move(handler);
        return true;
    }
    HotKeyResult registerHotKey(std::uint32_t keyCode, std::uint32_t, std::uint32_t id) override {
        registered[id] = keyCode;
        return HotKeyResult::registered;
    }
    bool unregisterHotKey(std::uint32_t id) override { return registered.erase(id) > 0; }
    void unregisterAll() override { registered.clear(); }
    std::optional<std::string> keyText(std::uint32_t) override { return std::nullopt; }

    // A press of the shortcut registered under `id`, as the desktop's thread reports it.
    void press(std::uint32_t id) const {
        if (handler_ && registered.contains(id)) handler_(id);
    }

    std::map<std::uint32_t, std::uint32_t> registered;  // id → key code

private:
    PressedHandler handler_;
};

}  // namespace pivora
