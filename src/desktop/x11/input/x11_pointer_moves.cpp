// Raw motion read as moves, and each device's kind read once.
#include "desktop/x11/input/x11_pointer_moves.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {
namespace {

// Turns a raw XInput motion into a pointer step or a position on the screen. moveOf gets the
// device's description from device(), which asks the server once and keeps the answer in devices_
// until a forget drops it. Each axis's mode then decides whether its value passes through as it is
// or is scaled. Values are 32.32 fixed point: integral 1 with frac 2147483648 is 1.5.
double valueOf(const xcb_input_fp3232_t& value) { return double(value.integral) + double(value.frac) / 4294967296.0; }

}  // namespace

std::optional<PointerMove> X11PointerMoves::moveOf(const xcb_input_raw_motion_event_t& motion, Size screen) {
    const std::optional<Device> known = device(motion.sourceid);
    if (!known) return std::nullopt;
    // One value for each valuator the mask names, in the valuators' order.
    const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(&motion);
    const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(&motion);
    const int count = xcb_input_raw_button_press_axisvalues_length(&motion);
    // NaN marks an axis this event does not carry, which a 0 could not tell from a real value.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    PointerMove move{known->kind, {none, none}};
    int index = 0;
    // valuators_len counts 32-bit mask words, so a length of 0 ends the loop before mask[0] is
    // read.
    for (int valuator = 0; valuator < 2 && valuator < motion.valuators_len * 32; ++valuator) {
        if ((mask[0] & (1u << valuator)) == 0) continue;
        if (index >= count) break;
        const Axis& axis = valuator == 0 ? known->x : known->y;
        // The index advances only for valuators that are present: when the mask names valuator 1
        // alone, y is values[0].
        const double value = valueOf(values[index++]);
        (valuator == 0 ? move.value.x : move.value.y) =
            axis.absolute ? scaledOntoScreen(value, axis.min, axis.max, valuator == 0 ? screen.width : screen.height)
                          : value;
    }
    if (std::isnan(move.value.x) && std::isnan(move.value.y)) return std::nullopt;
    return move;
}

std::optional<X11PointerMoves::Device> X11PointerMoves::device(std::uint16_t id) {
    if (const auto known = devices_.find(id); known != devices_.end()) return known->second;
    const Reply<xcb_input_xi_query_device_reply_t> reply(
        xcb_input_xi_query_device_reply(connection_, xcb_input_xi_query_device(connection_, id), nullptr));
    // An unreadable device is asked again next time.
    if (!reply) return std::nullopt;
    Device found;
    bool valuators = false;
    for (auto info = xcb_input_xi_query_device_infos_iterator(reply.get()); info.rem > 0;
         xcb_input_xi_device_info_next(&info)) {
        // The name comes with a length and no terminating NUL, so the view needs both.
        const std::string_view name(xcb_input_xi_device_info_name(info.data),
                                    std::size_t(xcb_input_xi_device_info_name_length(info.data)));
        for (auto each = xcb_input_xi_device_info_classes_iterator(info.data); each.rem > 0;
             xcb_input_device_class_next(&each)) {
            if (each.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) continue;
            const auto& valuator = reinterpret_cast<const xcb_input_valuator_class_t&>(*each.data);
            // Valuators 0 and 1 are x and y; higher ones, such as scrolling or pressure, do not
            // place the pointer.
            if (valuator.number > 1) continue;
            valuators = true;
            (valuator.number == 0 ? found.x : found.y) =
                Axis{valuator.mode == XCB_INPUT_VALUATOR_MODE_ABSOLUTE, valueOf(valuator.min), valueOf(valuator.max)};
        }
        // The server names it after its master: "Virtual core XTEST pointer".
        if (name.find("XTEST") != std::string_view::npos) found.kind = PointerMove::Kind::either;
        else if (found.x.absolute || found.y.absolute) found.kind = PointerMove::Kind::position;
    }
    // A device with neither x nor y is not cached, so its next motion costs another query.
    if (!valuators) return std::nullopt;
    devices_[id] = found;
    return found;
}

}  // namespace pivora
