// One row of the list of open windows that may still be registered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/element.h"
#include "desktop/geometry.h"

namespace pivora {

struct OpenWindow {
    std::int64_t id = 0;  // the window-server window number
    std::int32_t pid = 0;
    std::string appName;  // the application's name, else "pid <n>"
    std::string title;    // empty when unreadable and for rows without an element
    // Shown with a stack row that dropping cannot register; absent for every other row.
    std::optional<std::string> note;
    std::optional<Element> element;         // absent for rows whose window was not identified
    Rect frame;                             // window-server bounds
    std::optional<std::string> resolvedBy;  // how `element` was found

    // The application name, " — " and the title; the name alone when the title is empty.
    std::string label() const { return title.empty() ? appName : appName + " — " + title; }

    // How it was found is no part of what the row shows.
    friend bool operator==(const OpenWindow& a, const OpenWindow& b) {
        return a.id == b.id && a.pid == b.pid && a.appName == b.appName && a.title == b.title && a.note == b.note &&
               a.element == b.element && a.frame == b.frame;
    }
};

}  // namespace pivora
