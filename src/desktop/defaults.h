// The user defaults: one flat dictionary of named, typed values that outlives the program.
// Settings, saved registrations and interface states live in it under their own keys.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivora {

// Every call may come from any thread and acts on the whole dictionary at once. A value
// read with the wrong getter (a number asked for as text, a list holding a number asked
// for as a list of texts) reads as missing, so the caller's fallback applies.
class Defaults {
public:
    Defaults() = default;
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;
    virtual ~Defaults() = default;

    // Whether the key holds a value of any type.
    virtual bool contains(std::string_view key) const = 0;

    // The value when it is a boolean; none when missing or of another type.
    virtual std::optional<bool> getBool(std::string_view key) const = 0;
    // The value when it is an integer that fits 64 bits; none when missing, of another type,
    // or a number written with a fraction or an exponent.
    virtual std::optional<std::int64_t> getInteger(std::string_view key) const = 0;
    // The value when it is a text; none when missing or of another type.
    virtual std::optional<std::string> getString(std::string_view key) const = 0;
    // The value when it is a list of texts; none when missing, not a list, or when any
    // element is not a text.
    virtual std::optional<std::vector<std::string>> getStringList(std::string_view key) const = 0;
    // The value when it is a dictionary of texts; none when missing, not a dictionary, or
    // when any value is not a text.
    virtual std::optional<std::map<std::string, std::string>> getStringMap(std::string_view key) const = 0;

    // Each setter replaces whatever the key held, of any type, and stores the whole
    // dictionary before it returns; it compares with what the storage holds then, changed
    // outside the program or not, and a value already held there is not written again. When
    // storing fails the value still holds for the rest of the process, and the setter returns
    // false. Texts are UTF-8.
    virtual bool setBool(std::string_view key, bool value) = 0;
    virtual bool setInteger(std::string_view key, std::int64_t value) = 0;
    virtual bool setString(std::string_view key, std::string_view value) = 0;
    virtual bool setStringList(std::string_view key, const std::vector<std::string>& value) = 0;
    virtual bool setStringMap(std::string_view key, const std::map<std::string, std::string>& value) = 0;

    // Removes the key; true when it is gone from storage too (also when it held nothing).
    virtual bool remove(std::string_view key) = 0;
    // Moves the value of `key`, whatever its type, to `newKey`, replacing what that held,
    // and stores the whole dictionary as the setters do. A key that holds nothing changes
    // nothing (true unless storing is off).
    virtual bool rename(std::string_view key, std::string_view newKey) = 0;

    // Installs what runs after the stored values were replaced by a change made outside the
    // program (a hand edit of the file), on the thread whose call noticed it. Stores that
    // nothing else can change ignore it.
    virtual void setChangedElsewhereHandler(std::function<void()> /*handler*/) {}
};

}  // namespace pivora
