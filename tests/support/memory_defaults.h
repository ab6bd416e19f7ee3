// User defaults in memory for tests: typed as the defaults file is, safe from several
// threads, recording the key of every write (a rename's new key; a value already held is no write) and able to run a
// hook before each read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/defaults.h"

namespace pivora {

class MemoryDefaults final : public Defaults {
public:
    // Runs at the start of every read, outside the lock.
    std::function<void()> beforeRead;

    // The key of every setter, removal and rename so far, in order.
    std::vector<std::string> writes() const {
        const std::lock_guard lock(mutex_);
        return writes_;
    }

    bool contains(std::string_view key) const override { return find(key).has_value(); }
    std::optional<bool> getBool(std::string_view key) const override { return get<bool>(key, &Json::is_boolean); }
    std::optional<std::int64_t> getInteger(std::string_view key) const override {
        return get<std::int64_t>(key, &Json::is_number_integer);
    }
    std::optional<std::string> getString(std::string_view key) const override {
        return get<std::string>(key, &Json::is_string);
    }
    std::optional<std::vector<std::string>> getStringList(std::string_view key) const override {
        const std::optional<Json> value = find(key);
        if (!value || !value->is_array()) return std::nullopt;
        for (const Json& element : *value)
            if (!element.is_string()) return std::nullopt;
        return value->get<std::vector<std::string>>();
    }
    std::optional<std::map<std::string, std::string>> getStringMap(std::string_view key) const override {
        const std::optional<Json> value = find(key);
        if (!value || !value->is_object()) return std::nullopt;
        for (const Json& element : *value)
            if (!element.is_string()) return std::nullopt;
        return value->get<std::map<std::string, std::string>>();
    }

    bool setBool(std::string_view key, bool value) override { return set(key, value); }
    bool setInteger(std::string_view key, std::int64_t value) override { return set(key, value); }
    bool setString(std::string_view key, std::string_view value) override { return set(key, value); }
    bool setStringList(std::string_view key, const std::vector<std::string>& value) override { return set(key, value); }
    bool setStringMap(std::string_view key, const std::map<std::string, std::string>& value) override {
        return set(key, value);
    }
    bool remove(std::string_view key) override {
        const std::lock_guard lock(mutex_);
        writes_.emplace_back(key);
        if (const auto found = values_.find(key); found != values_.end()) values_.erase(found);
        return true;
    }
    bool rename(std::string_view key, std::string_view newKey) override {
        const std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        if (found == values_.end()) return true;
        writes_.emplace_back(newKey);
        Json value = std::move(found->second);
        values_.erase(found);
        values_.insert_or_assign(std::string(newKey), std::move(value));
        return true;
    }

private:
    using Json = nlohmann::json;

    std::optional<Json> find(std::string_view key) const {
        if (beforeRead) beforeRead();
        const std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        return found == values_.end() ? std::nullopt : std::optional(found->second);
    }
    template <typename T>
    std::optional<T> get(std::string_view key, bool (Json::*is)() const noexcept) const {
        const std::optional<Json> value = find(key);
        if (!value || !((*value).*is)()) return std::nullopt;
        return value->get<T>();
    }
    // As the file does, a value already held is not written again.
    bool set(std::string_view key, Json value) {
        const std::lock_guard lock(mutex_);
        if (const auto found = values_.find(key); found != values_.end() && found->second == value) return true;
        writes_.emplace_back(key);
        values_.insert_or_assign(std::string(key), std::move(value));
        return true;
    }

    mutable std::mutex mutex_;
    std::map<std::string, Json, std::less<>> values_;
    std::vector<std::string> writes_;
};

}  // namespace pivora
