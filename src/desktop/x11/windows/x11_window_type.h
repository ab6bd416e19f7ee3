// _NET_WM_WINDOW_TYPE (EWMH 5.6) decoded once, for the managed clients' kind and the layer of
// the unmanaged windows alike.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/x11/connection/x11_atoms.h"

namespace pivora {

enum class WindowType {
    normal,
    dialog,
    dock,
    desktop,
    utility,
    toolbar,
    menu,
    splash,
    dropdownMenu,
    popupMenu,
    tooltip,
    notification,
    combo,
    dnd
};

// The types we know among the property's values, in its order (most preferred first): one we
// do not know is passed over, as EWMH asks.
std::vector<WindowType> windowTypes(const X11Atoms& atoms, const std::optional<std::vector<std::uint32_t>>& values);

// The first _NET_WM_WINDOW_TYPE we know, as the backend tells managed clients apart.
enum class ClientType { normal, dialog, dock, desktop, utility, other };

// No type we know counts as normal.
ClientType clientTypeOf(const X11Atoms& atoms, const std::optional<std::vector<std::uint32_t>>& values);

}  // namespace pivora
