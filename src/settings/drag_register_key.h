// The modifier combination that turns a window drag into a registration (or, as the
// unregister key, an unregistration): a set of Command, Shift, Option and Control.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/event_flags.h"

namespace pivora {

class DragRegisterKey {
public:
    // Bits of mask().
    static constexpr int command = 1;
    static constexpr int shift = 2;
    static constexpr int option = 4;
    static constexpr int control = 8;

    struct Part {
        int bit;
        std::string_view symbol;  // in log lines
        std::string_view name;    // as the desktop names the key
        std::string_view word;    // in the persisted text
        EventFlags flag;
    };

    // Appended to a picker entry that the other drag key uses.
    static constexpr std::string_view usedByUnregisterKeyNote = "（解除キーで使用中）";
    static constexpr std::string_view usedByRegisterKeyNote = "（登録キーで使用中）";

    constexpr DragRegisterKey() = default;  // no key: the drag feature is off
    // Keeps the four low bits.
    explicit constexpr DragRegisterKey(int mask) : mask_(mask & 0xF) {}

    // Control, Option, Shift, Command: the order of symbols, names and words.
    static std::span<const Part> parts();
    // The picker's order: single keys, pairs, triples, all four, then no key.
    static std::span<const DragRegisterKey> allCases();
    // The register key nobody chose, first; the next ones stand in for it when it is the
    // unregister key. Chords without Shift (with which KWin tiles and Mutter snaps a dragged
    // window), without Control+Alt alone (IceWM lowers a window clicked with it) and with
    // Super, which no stock manager moves, resizes or opens anything with while a window is
    // dragged by its title bar: every drag with one is meant as a registration.
    static std::span<const DragRegisterKey> defaults();

    // The persisted text; its parser accepts every text rawValue() writes and the words in
    // any order, and nothing else (no blanks, case-sensitive, each word once, not empty).
    static std::optional<DragRegisterKey> fromRawValue(std::string_view raw);

    constexpr int mask() const { return mask_; }
    std::vector<Part> used() const;  // the rows of parts() in the mask, in table order
    std::string rawValue() const;
    std::string title() const;                // the picker's label: "Alt + Shift", "未設定"
    std::optional<EventFlags> flags() const;  // none for no key

    friend constexpr bool operator==(DragRegisterKey, DragRegisterKey) = default;

private:
    int mask_ = 0;
};

// Which drag key an event's modifiers hold. The unregister key must be held exactly (only
// the four modifiers counted); the register key is held when all its modifiers are down,
// others too, unless the unregister key is held.
struct HeldDragKeys {
    bool registerKey = false;
    bool unregisterKey = false;

    friend bool operator==(const HeldDragKeys&, const HeldDragKeys&) = default;
};

HeldDragKeys heldDragKeys(DragRegisterKey registerKey, std::optional<DragRegisterKey> activeUnregisterKey,
                          EventFlags flags);

}  // namespace pivora
