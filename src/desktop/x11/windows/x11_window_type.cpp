// Reading the window type's atoms.
#include "desktop/x11/windows/x11_window_type.h"

#include <array>
#include <utility>

namespace pivora {

// Goes through the property's values in their own order and looks up each one in the table, so the
// result follows the property and not the table. With {unknown atom, dialog, normal} it gives
// {dialog, normal}. An absent property and an empty list both give an empty vector.
std::vector<WindowType> windowTypes(const X11Atoms& atoms, const std::optional<std::vector<std::uint32_t>>& values) {
    const std::array<std::pair<xcb_atom_t, WindowType>, 14> known{{
        {atoms.netWmWindowTypeNormal, WindowType::normal},
        {atoms.netWmWindowTypeDialog, WindowType::dialog},
        {atoms.netWmWindowTypeDock, WindowType::dock},
        {atoms.netWmWindowTypeDesktop, WindowType::desktop},
        {atoms.netWmWindowTypeUtility, WindowType::utility},
        {atoms.netWmWindowTypeToolbar, WindowType::toolbar},
        {atoms.netWmWindowTypeMenu, WindowType::menu},
        {atoms.netWmWindowTypeSplash, WindowType::splash},
        {atoms.netWmWindowTypeDropdownMenu, WindowType::dropdownMenu},
        {atoms.netWmWindowTypePopupMenu, WindowType::popupMenu},
        {atoms.netWmWindowTypeTooltip, WindowType::tooltip},
        {atoms.netWmWindowTypeNotification, WindowType::notification},
        {atoms.netWmWindowTypeCombo, WindowType::combo},
        {atoms.netWmWindowTypeDnd, WindowType::dnd},
    }};
    std::vector<WindowType> types;
    for (const std::uint32_t value : values.value_or(std::vector<std::uint32_t>{})) {
        for (const auto& [atom, type] : known) {
            if (value == atom) {
                types.push_back(type);
                // Ends the table search for this value only; a type named twice in the property
                // also appears twice in the result.
                break;
            }
        }
    }
    return types;
}

ClientType clientTypeOf(const X11Atoms& atoms, const std::optional<std::vector<std::uint32_t>>& values) {
    const std::vector<WindowType> types = windowTypes(atoms, values);
    // front() needs a non-empty vector, so this test has to come before the switch.
    if (types.empty()) return ClientType::normal;
    switch (types.front()) {
        case WindowType::normal: return ClientType::normal;
        case WindowType::dialog: return ClientType::dialog;
        case WindowType::dock: return ClientType::dock;
        case WindowType::desktop: return ClientType::desktop;
        case WindowType::utility: return ClientType::utility;
        // Takes in toolbar, the menus, splash, tooltip, notification, combo and dnd. A WindowType
        // added later also lands here until it gets its own case.
        default: return ClientType::other;
    }
}

}  // namespace pivora
