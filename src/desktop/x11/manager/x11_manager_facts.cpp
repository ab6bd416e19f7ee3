// The manager's record, and the stock bindings of the managers we know.
#include "desktop/x11/manager/x11_manager_facts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace pivora {
namespace {

struct StockBindings {
    std::string_view name;
    EventFlags moveModifier;
    bool shiftTiles;
};

// Measured on each with its own configuration untouched: openbox's rc.xml binds A-Left on
// the whole frame, xfwm4's easy_click and IceWM's are Alt, Mutter's mouse-button-modifier
// is Super (GNOME Shell is Mutter), KWin's CommandAllKey is Meta (Super). KWin tiles a
// window dragged with Shift held, Mutter snaps it.
constexpr std::array<StockBindings, 6> known{{
    {"openbox", EventFlag::option, false},
    {"xfwm4", EventFlag::option, false},
    {"icewm", EventFlag::option, false},
    {"mutter", EventFlag::command, true},
    {"gnome shell", EventFlag::command, true},
    {"kwin", EventFlag::command, true},
}};

bool namedAs(std::string_view name, std::string_view known) {
    if (name.size() < known.size()) return false;
    const bool same = std::ranges::equal(name.substr(0, known.size()), known, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
    return same && (name.size() == known.size() || name[known.size()] == ' ');
}

}  // namespace

bool X11ManagerFacts::supports(xcb_atom_t atom) const { return std::ranges::find(supported, atom) != supported.end(); }

WindowManagerFacts stockBindingsOf(const std::string& name) {
    WindowManagerFacts facts;
    facts.name = name;
    for (const StockBindings& manager : known) {
        if (!namedAs(name, manager.name)) continue;
        facts.moveModifier = manager.moveModifier;
        facts.shiftTiles = manager.shiftTiles;
    }
    return facts;
}

WindowManagerFacts X11ManagerFacts::facts(const X11Atoms& atoms) const {
    WindowManagerFacts facts = stockBindingsOf(name);
    facts.capabilities =
        std::string("raise=") + (restacksByMessage(atoms) ? "_NET_RESTACK_WINDOW" : "ConfigureRequest") +
        " round trip=" +
        (roundTrip(atoms) == ManagerRoundTrip::frameExtents ? "_NET_REQUEST_FRAME_EXTENTS" : "ConfigureRequest");
    return facts;
}

}  // namespace pivora
