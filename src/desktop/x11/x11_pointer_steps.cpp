// Raw motion read as steps, and each device's kind read once.
#include "desktop/x11/x11_pointer_steps.h"

#include "desktop/x11/x11_reply.h"

namespace pivora {
namespace {

double valueOf(const xcb_input_fp3232_t& value) { return double(value.integral) + double(value.frac) / 4294967296.0; }

}  // namespace

std::optional<Point> X11PointerSteps::stepOf(const xcb_input_raw_motion_event_t& motion) {
    if (!movesBySteps(motion.sourceid)) return std::nullopt;
    // One value for each valuator the mask names, in the valuators' order.
    const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(&motion);
    const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(&motion);
    const int count = xcb_input_raw_button_press_axisvalues_length(&motion);
    Point step;
    int index = 0;
    for (int valuator = 0; valuator < 2 && valuator < motion.valuators_len * 32; ++valuator) {
        if ((mask[0] & (1u << valuator)) == 0) continue;
        if (index >= count) break;
        (valuator == 0 ? step.x : step.y) = valueOf(values[index++]);
    }
    return step;
}

bool X11PointerSteps::movesBySteps(std::uint16_t device) {
    if (const auto known = bySteps_.find(device); known != bySteps_.end()) return known->second;
    bool relativeX = false, relativeY = false;
    const Reply<xcb_input_xi_query_device_reply_t> reply(
        xcb_input_xi_query_device_reply(connection_, xcb_input_xi_query_device(connection_, device), nullptr));
    if (reply) {
        for (auto info = xcb_input_xi_query_device_infos_iterator(reply.get()); info.rem > 0;
             xcb_input_xi_device_info_next(&info)) {
            for (auto each = xcb_input_xi_device_info_classes_iterator(info.data); each.rem > 0;
                 xcb_input_device_class_next(&each)) {
                if (each.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) continue;
                const auto& valuator = reinterpret_cast<const xcb_input_valuator_class_t&>(*each.data);
                const bool relative = valuator.mode == XCB_INPUT_VALUATOR_MODE_RELATIVE;
                if (valuator.number == 0) relativeX = relative;
                if (valuator.number == 1) relativeY = relative;
            }
        }
    }
    const bool bySteps = relativeX && relativeY;
    // An unreadable device is asked again next time.
    if (reply) bySteps_[device] = bySteps;
    return bySteps;
}

}  // namespace pivora
