// Button maps per device, read at start, on each change notice and for devices plugged in.
#include "desktop/x11/input/x11_button_maps.h"

#include <xcb/xinput.h>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {
namespace {

// Keeps the button map of each pointer device and translates a device's raw button into the one
// clients see. The constructor lists the pointer devices and passes them to watch(), which asks
// for change notices and fills maps_. Afterwards handle() and hierarchyChanged() keep the maps
// current from events the caller passes in, and logical() looks a button up in the source's map
// and then in the master's. An empty map stands for one that could not be read.
bool isPointer(std::uint8_t type) {
    return type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER || type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER;
}

}  // namespace

X11ButtonMaps::X11ButtonMaps(xcb_connection_t* connection, xcb_window_t root, std::uint8_t xinputFirstEvent)
    : connection_(connection), root_(root), mappingNotify_(xinputFirstEvent + XCB_INPUT_DEVICE_MAPPING_NOTIFY) {
    const Reply<xcb_input_xi_query_device_reply_t> devices(xcb_input_xi_query_device_reply(
        connection_, xcb_input_xi_query_device(connection_, XCB_INPUT_DEVICE_ALL), nullptr));
    // Without the list maps_ stays empty, and logical() reads each device when it first meets it.
    if (!devices) return;
    std::vector<std::uint16_t> pointers;
    for (auto each = xcb_input_xi_query_device_infos_iterator(devices.get()); each.rem > 0;
         xcb_input_xi_device_info_next(&each)) {
        if (isPointer(each.data->type)) pointers.push_back(each.data->deviceid);
    }
    watch(pointers);
}

std::uint8_t X11ButtonMaps::logical(std::uint16_t master, std::uint16_t source, std::uint32_t physical) {
    // Buttons are single bytes in the maps and in the result; a larger number would be cut to some
    // other button.
    if (physical > 255) return 0;
    // Both devices are looked up before mapped() runs, because its operator[] would add an empty
    // map for an unknown one, and that device would then count as read.
    for (const std::uint16_t device : {source, master}) {
        if (!maps_.contains(device)) watch({device});
    }
    // With 3 2 1 as the source's map and no change in the master's, button 1 becomes 3. With 3 2 1
    // in both, it becomes 3 and then 1 again.
    const std::uint8_t button = mapped(source, physical);
    return source == master ? button : mapped(master, button);
}

std::uint8_t X11ButtonMaps::mapped(std::uint16_t device, std::uint32_t button) {
    const std::vector<std::uint8_t>& map = maps_[device];
    // Maps count buttons from 1. Button 0, turned off by the first map, falls outside the range
    // and stays 0 through the second.
    return button >= 1 && button <= map.size() ? map[button - 1] : std::uint8_t(button);
}

bool X11ButtonMaps::handle(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7F) != mappingNotify_) return false;
    const auto& notify = reinterpret_cast<const xcb_input_device_mapping_notify_event_t&>(event);
    // The same notice also reports keyboard and modifier changes, which need no reading but still
    // count as handled.
    if (notify.request == XCB_MAPPING_POINTER) watch({notify.device_id});
    return true;
}

void X11ButtonMaps::hierarchyChanged(const xcb_generic_event_t& event) {
    // The entries follow the fixed part in memory, so the reference must be to the event as
    // received, not to a copy of its header.
    const auto& hierarchy = reinterpret_cast<const xcb_input_hierarchy_event_t&>(event);
    constexpr std::uint32_t added = XCB_INPUT_HIERARCHY_MASK_MASTER_ADDED | XCB_INPUT_HIERARCHY_MASK_SLAVE_ADDED |
                                    XCB_INPUT_HIERARCHY_MASK_DEVICE_ENABLED;
    constexpr std::uint32_t removed = XCB_INPUT_HIERARCHY_MASK_MASTER_REMOVED | XCB_INPUT_HIERARCHY_MASK_SLAVE_REMOVED;
    std::vector<std::uint16_t> fresh;
    const xcb_input_hierarchy_info_t* infos = xcb_input_hierarchy_infos(&hierarchy);
    for (int i = 0; i < xcb_input_hierarchy_infos_length(&hierarchy); ++i) {
        // A removed device's number may come back with another device.
        if ((infos[i].flags & removed) != 0) maps_.erase(infos[i].deviceid);
        // Tested after the removal, so a device with both kinds of flag loses its old map and is
        // read again.
        if ((infos[i].flags & added) != 0 && isPointer(infos[i].type)) fresh.push_back(infos[i].deviceid);
    }
    if (!fresh.empty()) watch(fresh);
}

void X11ButtonMaps::watch(const std::vector<std::uint16_t>& devices) {
    // The notices are asked for before the maps are read: a change between the two is
    // either in what is read or announced afterwards.
    std::vector<xcb_input_event_class_t> classes;
    // An XInput 1 event class holds the device in the high bits and the event code in the low
    // byte: device 4 with code 77 gives 1101.
    for (const std::uint16_t device : devices) classes.push_back(xcb_input_event_class_t(device << 8 | mappingNotify_));
    xcb_input_select_extension_event(connection_, root_, std::uint16_t(classes.size()), classes.data());
    std::vector<xcb_input_get_device_button_mapping_cookie_t> cookies;
    // All requests go out before the first reply is awaited, so several devices cost about one
    // wait.
    for (const std::uint16_t device : devices) {
        cookies.push_back(xcb_input_get_device_button_mapping(connection_, std::uint8_t(device)));
    }
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const Reply<xcb_input_get_device_button_mapping_reply_t> reply(
            xcb_input_get_device_button_mapping_reply(connection_, cookies[i], nullptr));
        std::vector<std::uint8_t>& map = maps_[devices[i]];
        // Cleared first, so a failed read leaves buttons unchanged instead of keeping an outdated
        // map.
        map.clear();
        if (reply) {
            const std::uint8_t* values = xcb_input_get_device_button_mapping_map(reply.get());
            map.assign(values, values + xcb_input_get_device_button_mapping_map_length(reply.get()));
        }
    }
}

}  // namespace pivora
