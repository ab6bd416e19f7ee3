// Persisted names, picker texts, event flags and held-key matching of the drag keys.
#include "settings/drag_register_key.h"

#include <array>

namespace pivora {
namespace {

using K = DragRegisterKey;

constexpr std::array<K::Part, 4> partTable{{
    {K::control, "⌃", "Ctrl", "control", EventFlag::control},
    {K::option, "⌥", "Alt", "option", EventFlag::option},
    {K::shift, "⇧", "Shift", "shift", EventFlag::shift},
    {K::command, "⌘", "Super", "command", EventFlag::command},
}};

constexpr std::array<K, 16> all{K(1),  K(2),  K(4),  K(8),  K(3), K(5),  K(9),  K(6),
                                K(10), K(12), K(13), K(11), K(7), K(14), K(15), K(0)};

constexpr std::array<K, 3> defaultKeys{K(K::control | K::command), K(K::option | K::command),
                                       K(K::control | K::option | K::command)};

// Masks persisted under a name of their own, the names of earlier versions.
struct NamedMask {
    int mask;
    std::string_view name;
};
constexpr std::array<NamedMask, 4> namedMasks{{
    {K::command | K::shift, "commandShift"},
    {K::shift, "shiftOnly"},
    {K::command, "commandOnly"},
    {0, "off"},
}};

std::optional<int> wordBit(std::string_view word) {
    for (const K::Part& part : partTable) {
        if (part.word == word) return part.bit;
    }
    return std::nullopt;
}

std::string joined(const std::vector<K::Part>& parts, std::string_view K::Part::*field, std::string_view separator) {
    std::string text;
    for (const K::Part& part : parts) {
        if (!text.empty()) text += separator;
        text += part.*field;
    }
    return text;
}

}  // namespace

std::span<const K::Part> DragRegisterKey::parts() { return partTable; }

std::span<const DragRegisterKey> DragRegisterKey::allCases() { return all; }

std::span<const DragRegisterKey> DragRegisterKey::defaults() { return defaultKeys; }

std::optional<DragRegisterKey> DragRegisterKey::fromRawValue(std::string_view raw) {
    for (const NamedMask& named : namedMasks) {
        if (named.name == raw) return DragRegisterKey(named.mask);
    }
    int mask = 0;
    for (std::size_t start = 0;;) {
        const std::size_t plus = raw.find('+', start);
        const std::optional<int> bit = wordBit(raw.substr(start, plus == std::string_view::npos ? plus : plus - start));
        if (!bit || (mask & *bit) != 0) return std::nullopt;
        mask |= *bit;
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    return DragRegisterKey(mask);
}

std::vector<K::Part> DragRegisterKey::used() const {
    std::vector<Part> rows;
    for (const Part& part : partTable) {
        if ((mask_ & part.bit) != 0) rows.push_back(part);
    }
    return rows;
}

std::string DragRegisterKey::rawValue() const {
    for (const NamedMask& named : namedMasks) {
        if (named.mask == mask_) return std::string(named.name);
    }
    return joined(used(), &Part::word, "+");
}

std::string DragRegisterKey::title() const {
    if (mask_ == 0) return "未設定";
    // The general form would put Shift first.
    if (mask_ == (command | shift)) return "Super + Shift";
    return joined(used(), &Part::name, " + ");
}

std::optional<EventFlags> DragRegisterKey::flags() const {
    if (mask_ == 0) return std::nullopt;
    EventFlags flags = 0;
    for (const Part& part : used()) flags |= part.flag;
    return flags;
}

HeldDragKeys heldDragKeys(DragRegisterKey registerKey, std::optional<DragRegisterKey> activeUnregisterKey,
                          EventFlags flags) {
    const EventFlags held = flags & EventFlag::heldModifiers;
    HeldDragKeys keys;
    if (activeUnregisterKey) {
        const std::optional<EventFlags> unregister = activeUnregisterKey->flags();
        keys.unregisterKey = unregister && *unregister == held;
    }
    if (const std::optional<EventFlags> wanted = registerKey.flags()) {
        keys.registerKey = (held & *wanted) == *wanted && !keys.unregisterKey;
    }
    return keys;
}

}  // namespace pivora
