// Window properties: the request goes out at construction, the reply is read on first use,
// so many can be in flight at once. A reply never read is discarded.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pivora {

struct PropertyValue {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string data;  // raw bytes, in the client's byte order for format 16/32

    // The items of a format-32 property; empty for other formats.
    std::vector<std::uint32_t> values32() const;
};

class PropertyRequest {
public:
    // `type` XCB_GET_PROPERTY_TYPE_ANY takes any type; `maxLongs` bounds the value read.
    PropertyRequest(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                    std::uint32_t maxLongs = 1 << 16);
    PropertyRequest(PropertyRequest&& other) noexcept;
    PropertyRequest(const PropertyRequest&) = delete;
    PropertyRequest& operator=(const PropertyRequest&) = delete;
    PropertyRequest& operator=(PropertyRequest&&) = delete;
    ~PropertyRequest();

    // Reads the reply; call once. Nothing when the window is gone, the property is unset,
    // or it has another type.
    std::optional<PropertyValue> get();
    // get()'s format-32 items; nothing as for get() or when the format is not 32.
    std::optional<std::vector<std::uint32_t>> values32();

private:
    xcb_connection_t* connection_;
    xcb_get_property_cookie_t cookie_;
    xcb_atom_t type_;
    bool pending_ = true;
};

}  // namespace pivora
