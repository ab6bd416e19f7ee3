// Reading one property reply into a plain value.
#include "desktop/x11/connection/x11_property.h"

#include <cstring>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {

// Carries a window property from request to owned value: the constructor sends GetProperty, get()
// collects the reply and copies its bytes out, and values32() unpacks them into 32-bit items. The
// pending_ flag says whether this object still has a reply to collect, so get() and the destructor
// never both settle one cookie. Trailing bytes short of a full item are dropped.
std::vector<std::uint32_t> PropertyValue::values32() const {
    if (format != 32) return {};
    std::vector<std::uint32_t> values(data.size() / 4);
    // memcpy wants valid pointers even for no bytes, and an empty vector may have none.
    if (!values.empty()) std::memcpy(values.data(), data.data(), values.size() * 4);
    return values;
}

PropertyRequest::PropertyRequest(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type, std::uint32_t maxLongs)
    : connection_(connection),
      cookie_(xcb_get_property(connection, 0, window, property, type, 0, maxLongs)),
      type_(type) {}

PropertyRequest::PropertyRequest(PropertyRequest&& other) noexcept
    : connection_(other.connection_), cookie_(other.cookie_), type_(other.type_), pending_(other.pending_) {
    // The cookie now belongs to the new object; left pending, the old one's destructor would
    // discard the reply the new one waits for.
    other.pending_ = false;
}

PropertyRequest::~PropertyRequest() {
    if (pending_) xcb_discard_reply(connection_, cookie_.sequence);
}

std::optional<PropertyValue> PropertyRequest::get() {
    if (!pending_) return std::nullopt;
    // Cleared before the read, because xcb hands a reply out once: a second get() returns nothing
    // and the destructor discards nothing.
    pending_ = false;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie_, &error));
    Reply<xcb_generic_error_t> ownedError(error);
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    // For a mismatched type the server sends the actual type with no bytes, which would otherwise
    // pass for an empty property.
    if (type_ != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type_) return std::nullopt;
    PropertyValue value;
    value.type = reply->type;
    value.format = reply->format;
    // Counted in bytes, not items: three format-32 items give 12, which values32() divides back
    // into 3.
    const int length = xcb_get_property_value_length(reply.get());
    if (length > 0)
        value.data.assign(static_cast<const char*>(xcb_get_property_value(reply.get())), std::size_t(length));
    return value;
}

std::optional<std::vector<std::uint32_t>> PropertyRequest::values32() {
    const std::optional<PropertyValue> value = get();
    if (!value || value->format != 32) return std::nullopt;
    return value->values32();
}

}  // namespace pivora
