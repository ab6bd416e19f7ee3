// Reading a window's owner from X-Resource and _NET_WM_PID.
#include "desktop/x11/windows/x11_owner.h"

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {
namespace {

// A window's pid is looked up in two steps: an X-Resource query sent at construction, then
// _NET_WM_PID when that query could not be sent or named no pid. The query's cookie sits in an
// optional that is empty once there is no reply left to collect: never sent, moved away or already
// read.
std::optional<xcb_res_query_client_ids_cookie_t> requestPids(xcb_connection_t* connection, std::uint32_t resource) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (!extension || !extension->present) return std::nullopt;
    const xcb_res_client_id_spec_t spec{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(connection, 1, &spec);
}

}  // namespace

ClientPidsRequest::ClientPidsRequest(xcb_connection_t* connection, std::uint32_t resource)
    : connection_(connection), cookie_(requestPids(connection, resource)) {}

ClientPidsRequest::ClientPidsRequest(ClientPidsRequest&& other) noexcept
    : connection_(other.connection_), cookie_(other.cookie_) {
    // Otherwise the moved-from object's destructor would discard the reply the new holder still
    // has to read.
    other.cookie_.reset();
}

ClientPidsRequest::~ClientPidsRequest() {
    if (cookie_) xcb_discard_reply(connection_, cookie_->sequence);
}

std::vector<std::int32_t> ClientPidsRequest::get() {
    std::vector<std::int32_t> pids;
    if (!cookie_) return pids;
    const xcb_res_query_client_ids_cookie_t cookie = *cookie_;
    // Cleared before the read so that the destructor does not discard a reply already taken; a
    // second call returns an empty list.
    cookie_.reset();
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(connection_, cookie, &error));
    Reply<xcb_generic_error_t> ownedError(error);
    if (!reply) return pids;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        // The length counts bytes: an entry of length 0 holds no pid, and its value must not be
        // read.
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && ids.data->length >= 4) {
            pids.push_back(std::int32_t(*xcb_res_client_id_value_value(ids.data)));
        }
    }
    return pids;
}

OwnerRequest::OwnerRequest(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t window)
    : connection_(connection), netWmPidAtom_(atoms.netWmPid), window_(window), resources_(connection, window) {
    if (!resources_.sent()) requestNetWmPid();
}

void OwnerRequest::requestNetWmPid() { netWmPid_.emplace(connection_, window_, netWmPidAtom_, XCB_ATOM_CARDINAL, 1); }

std::optional<std::int32_t> OwnerRequest::get() {
    const std::vector<std::int32_t> pids = resources_.get();
    if (!pids.empty()) return pids.front();
    if (!netWmPid_) requestNetWmPid();
    const auto values = netWmPid_->values32();
    // A property of 0 counts as unset: {0} gives nothing, {4321} gives 4321.
    if (!values || values->empty() || (*values)[0] == 0) return std::nullopt;
    return std::int32_t((*values)[0]);
}

}  // namespace pivora
