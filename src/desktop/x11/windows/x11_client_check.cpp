// The liveness check's requests and their answer.
#include "desktop/x11/windows/x11_client_check.h"

#include <algorithm>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {

// Sends its requests on construction and collects the replies in get, so the caller can do other
// work, or start more checks, while they travel. The replies can be taken once: a later get
// returns an empty result. A window found both managed and with an owner is reported to the
// mirror, along with the owner epoch noted at construction.
ClientCheck::ClientCheck(X11Connection& connection, X11Mirror& mirror, xcb_window_t window)
    : connection_(connection.raw()),
      mirror_(&mirror),
      window_(window),
      epoch_(mirror.ownerEpoch()),
      // X-Resource names a resource's client from the id alone, also after the window is
      // destroyed: the window itself must still be there.
      attributes_(xcb_get_window_attributes(connection_, window)),
      clients_(std::in_place, connection_, connection.root(), connection.atoms().netClientList, XCB_ATOM_WINDOW),
      owner_(std::in_place, connection_, connection.atoms(), window) {}

ClientCheck::ClientCheck(ClientCheck&& other) noexcept
    : connection_(other.connection_),
      mirror_(other.mirror_),
      window_(other.window_),
      epoch_(other.epoch_),
      attributes_(other.attributes_),
      known_(other.known_),
      pending_(other.pending_),
      clients_(std::move(other.clients_)),
      owner_(std::move(other.owner_)) {
    // The reply now belongs to the new object; otherwise both would collect or discard it.
    other.pending_ = false;
}

ClientCheck::~ClientCheck() {
    // An uncollected reply would stay stored in the connection.
    if (pending_) xcb_discard_reply(connection_, attributes_.sequence);
}

ClientCheck::Result ClientCheck::get() {
    if (!clients_) return known_;
    Result result;
    if (!pending_) return result;
    // Cleared first, as the call below consumes the reply and the destructor must not discard it
    // again.
    pending_ = false;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, attributes_, nullptr));
    const auto clients = clients_->values32();
    result.owner = owner_->get();
    result.exists = attributes != nullptr;
    // A window still listed but already destroyed does not count as managed, nor does any window
    // when the list could not be read.
    result.managed = attributes && clients && std::find(clients->begin(), clients->end(), window_) != clients->end();
    if (result.managed && result.owner) mirror_->rememberProvenOwner(window_, *result.owner, epoch_);
    return result;
}

}  // namespace pivora
