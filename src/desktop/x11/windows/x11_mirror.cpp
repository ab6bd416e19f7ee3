// Seeding the mirror and applying each event to it.
#include "desktop/x11/windows/x11_mirror.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "desktop/x11/connection/text_encoding.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/windows/size_hints.h"
#include "desktop/x11/windows/x11_frame_lookup.h"
#include "desktop/x11/windows/x11_owner.h"

namespace pivora {
namespace {

// Holds a copy of root's properties, root's children and the listed clients, seeded by the
// constructor and then kept current by onEvent, so that readers are answered from memory under
// mutex_. Requests to the server and waits for their replies happen with mutex_ released; the
// results are stored under it afterwards, after looking the client up again where one is updated.
// A thread that must act on current state brackets its work with beginDecision and endDecision,
// calls sync in between, and calls changedByDecision after changing the desktop, which makes its
// next sync wait anew.
constexpr Duration syncBound = std::chrono::seconds(2);

// What a root property is read as: its type and the most 32-bit units asked for, 1 for a single
// window and 1 << 16, that is 65536, for a list.
struct PropertyShape {
    xcb_atom_t type;
    std::uint32_t maxLongs;
};

// The top bit marks an event sent by a client through SendEvent. A synthetic ConfigureNotify
// arrives as 0x96, which is 0x80 plus 22, so onEvent masks the bit off before it compares types.
bool isSynthetic(const xcb_generic_event_t& event) { return (event.response_type & 0x80) != 0; }

// Compares which parts were asked for, not their values: moves to (10, 20) and to (30, 40) are one
// kind, a move with a resize is another.
bool sameKind(const PlacementAnswer& answer, const std::optional<Point>& origin, const std::optional<Size>& size) {
    return answer.origin.has_value() == origin.has_value() && answer.size.has_value() == size.has_value();
}

}  // namespace

X11Mirror::X11Mirror(X11Connection& connection, Clock& clock, Note note)
    : connection_(connection),
      clock_(clock),
      events_(connection.eventsRaw()),
      compositorSelection_(connection, "_NET_WM_CM_S"),
      note_(std::move(note)) {
    // Root's selection is in force since the connection opened: what changes from here on
    // comes as events and is applied over this seed.
    readCompositor();
    readRootChildren();
    const X11Atoms& atoms = connection.atoms();
    // The check window and the supported list may come in either order: whichever is read second
    // fills manager_.supported from both.
    for (const xcb_atom_t rootAtom : {atoms.netClientListStacking, atoms.netActiveWindow, atoms.netSupportingWmCheck,
                                      atoms.netClientList, atoms.netSupported}) {
        readRootProperty(rootAtom);
    }
    // Registered last, so onEvent finds the seed complete.
    connection.addEventHandler([this](const xcb_generic_event_t& event) { onEvent(event); });
}

// Waits until the handlers have applied what the server generated before the timestamp. Inside a
// decision the first success is kept in syncedAt and later calls return at once; outside one, each
// call asks for a new timestamp.
bool X11Mirror::sync() {
    const std::thread::id self = std::this_thread::get_id();
    std::optional<std::uint64_t> ticket;
    {
        // Released again before the wait: the handlers take mutex_ to apply the very events being
        // waited for.
        std::lock_guard lock(mutex_);
        const auto decision = decisions_.find(self);
        if (decision != decisions_.end()) {
            if (decision->second.syncedAt) return true;
            // Taken out rather than copied, so a ticket serves one wait; a later one in the same
            // decision asks afresh.
            ticket = std::exchange(decision->second.aheadTicket, std::nullopt);
        }
    }
    // Its PropertyNotify comes after every event generated before it, and the handlers
    // have run for all of those once it is counted.
    const xcb_timestamp_t time =
        connection_.awaitTimestamp(ticket ? *ticket : connection_.askTimestamp(), clock_.now() + syncBound);
    // XCB_CURRENT_TIME is 0 and stands for no time obtained, so the decision is not marked as
    // synced.
    if (time == XCB_CURRENT_TIME) return false;
    std::lock_guard lock(mutex_);
    // Searched for anew, because other threads may have added or erased their decisions while the
    // lock was free.
    if (const auto decision = decisions_.find(self); decision != decisions_.end()) decision->second.syncedAt = time;
    return true;
}

std::uint64_t X11Mirror::syncAhead() {
    // Input read on the event thread (a shortcut's press) came in order with the events the
    // handlers apply: those before it are applied already, so a sync answered since the last
    // change a decision made serves it without a round trip.
    if (connection_.onEventThread()) {
        const std::uint64_t answered = connection_.answeredTicket();
        std::lock_guard lock(mutex_);
        // With changedBefore_ at 7, an answered ticket 8 is reused, while 7 is not, since it may
        // predate the change.
        if (answered > changedBefore_) return answered;
    }
    return connection_.askTimestamp();
}

// Decisions belong to the calling thread and nest, so each begin needs an end on the same thread.
// Only the outermost one takes the ticket; inner ones share its syncedAt.
void X11Mirror::beginDecision(std::optional<std::uint64_t> aheadTicket) {
    std::lock_guard lock(mutex_);
    Decision& decision = decisions_[std::this_thread::get_id()];
    // A sync asked for before a decision changed the desktop would not see that change.
    if (decision.depth++ == 0 && aheadTicket && *aheadTicket > changedBefore_) decision.aheadTicket = aheadTicket;
}

// After two begins, the first end leaves depth at 1 and keeps the entry; the second erases it, so
// the thread's next decision starts unsynced.
void X11Mirror::endDecision() {
    std::lock_guard lock(mutex_);
    const auto decision = decisions_.find(std::this_thread::get_id());
    if (decision != decisions_.end() && --decision->second.depth <= 0) decisions_.erase(decision);
}

// To be called after a decision altered the desktop: what was synced before no longer counts for
// this thread, and tickets up to the last one asked for are refused by syncAhead and
// beginDecision.
void X11Mirror::changedByDecision() {
    const std::uint64_t asked = connection_.lastTicket();
    std::lock_guard lock(mutex_);
    // The ticket was read before the lock was taken, so two threads can arrive out of order; with
    // 9 stored, a late 7 must not lower it.
    changedBefore_ = std::max(changedBefore_, asked);
    const auto decision = decisions_.find(std::this_thread::get_id());
    if (decision != decisions_.end()) {
        decision->second.syncedAt.reset();
        decision->second.aheadTicket.reset();
    }
}

// Nothing outside a decision, before its first successful sync, or after changedByDecision until
// the next one.
std::optional<xcb_timestamp_t> X11Mirror::decisionTime() const {
    std::lock_guard lock(mutex_);
    const auto decision = decisions_.find(std::this_thread::get_id());
    return decision == decisions_.end() ? std::nullopt : decision->second.syncedAt;
}

// Returns a copy. An atom that was not read and a property that had no value look the same to the
// caller.
PropertyValues X11Mirror::rootProperty(xcb_atom_t atom) const {
    std::lock_guard lock(mutex_);
    const auto found = root_.find(atom);
    return found == root_.end() ? std::nullopt : found->second;
}

std::optional<MirroredClient> X11Mirror::client(xcb_window_t window) const { return copyClient(window, true); }

std::optional<MirroredClient> X11Mirror::untitledClient(xcb_window_t window) const { return copyClient(window, false); }

// The caller holds mutex_. A client with a separate frame counts as viewable only if that frame is
// mapped too, since a window manager may hide a client by unmapping just the frame.
MirroredClientView X11Mirror::viewOf(xcb_window_t window, const Client& client) const {
    const auto frame = rootChildren_.find(client.frame);
    const auto pid = pids_.find(window);
    const std::optional<ClientFrame> geometry = geometryOf(window, client);
    return {.window = window,
            .visibleFrame = geometry ? std::optional(geometry->visible()) : std::nullopt,
            .viewable = client.mapped && client.placed &&
                        (client.frame == window || (frame != rootChildren_.end() && frame->second.mapped)),
            .pid = pid != pids_.end() ? std::optional(pid->second) : std::nullopt,
            .types = client.types,
            .states = client.states,
            .opacity = client.opacity};
}

// The callback runs with mutex_ held, so it must be short and must not wait for event handling,
// which needs the same lock. Windows that are not mirrored are skipped, and the order of the given
// list is kept.
void X11Mirror::visitClients(const std::vector<xcb_window_t>& windows,
                             const std::function<void(const MirroredClientView&)>& visit) const {
    std::lock_guard lock(mutex_);
    for (const xcb_window_t window : windows) {
        if (const auto found = clients_.find(window); found != clients_.end()) visit(viewOf(window, found->second));
    }
}

// Goes through viewOf, so a copy and a visited view agree on visible frame, viewability and pid.
// Without texts, the name and class fields of the result stay unset and their data is not copied.
std::optional<MirroredClient> X11Mirror::copyClient(xcb_window_t window, bool withTexts) const {
    std::lock_guard lock(mutex_);
    const auto found = clients_.find(window);
    if (found == clients_.end()) return std::nullopt;
    const Client& client = found->second;
    const MirroredClientView view = viewOf(window, client);
    MirroredClient result;
    result.window = window;
    result.frame = client.frame;
    result.geometry = geometryOf(window, client);
    result.visibleFrame = view.visibleFrame;
    result.viewable = view.viewable;
    result.pid = view.pid;
    // Assigning through the base reference copies all the shared properties at once, so a field
    // added to ClientProperties needs no line here.
    static_cast<ClientProperties&>(result) = client;
    if (withTexts) {
        result.netWmName = client.netWmName;
        result.wmName = client.wmName;
        result.wmClass = client.wmClass;
    }
    return result;
}

// Asks for more than a known pid: the window must be in the client list itself, not just the
// stacking one, and be mirrored. The last test matters because pids_ keeps a window's owner after
// it has left clients_.
std::optional<std::int32_t> X11Mirror::managedOwner(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    const auto list = root_.find(connection_.atoms().netClientList);
    if (list == root_.end() || !list->second || std::ranges::find(*list->second, window) == list->second->end()) {
        return std::nullopt;
    }
    const auto pid = pids_.find(window);
    if (pid == pids_.end() || !clients_.contains(window)) return std::nullopt;
    return pid->second;
}

std::optional<std::int32_t> X11Mirror::provenOwner(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    const auto found = provenOwners_.find(window);
    return found == provenOwners_.end() ? std::nullopt : std::optional(found->second);
}

// Read this before asking who owns a window and pass it to rememberProvenOwner with the answer.
std::uint64_t X11Mirror::ownerEpoch() const {
    std::lock_guard lock(mutex_);
    return ownerEpoch_;
}

void X11Mirror::rememberProvenOwner(xcb_window_t window, std::int32_t pid, std::uint64_t epoch) {
    std::lock_guard lock(mutex_);
    // If the epoch was 4 at the asking and a DestroyNotify has made it 5, the answer may concern a
    // window number that has since changed hands, so it is dropped.
    if (epoch == ownerEpoch_) provenOwners_[window] = pid;
}

// Searches pids_, so a window that has left the client lists still counts until its DestroyNotify.
bool X11Mirror::ownsClient(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(pids_, [&](const auto& entry) { return entry.second == pid; });
}

std::optional<MirroredFirstClient> X11Mirror::firstClientOf(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    const auto list = root_.find(connection_.atoms().netClientList);
    if (list == root_.end() || !list->second) return std::nullopt;
    // The order of the client list decides which window is first; one without a known pid or not
    // yet adopted is passed over.
    for (const xcb_window_t window : *list->second) {
        const auto owner = pids_.find(window);
        const auto client = clients_.find(window);
        if (owner != pids_.end() && owner->second == pid && client != clients_.end()) {
            return MirroredFirstClient{window, client->second.wmClass};
        }
    }
    return std::nullopt;
}

std::optional<xcb_window_t> X11Mirror::lastActiveWindow() const {
    std::lock_guard lock(mutex_);
    return lastActive_;
}

std::unordered_set<xcb_window_t> X11Mirror::mappedRootChildren() const {
    std::lock_guard lock(mutex_);
    std::unordered_set<xcb_window_t> mapped;
    for (const auto& [window, child] : rootChildren_) {
        if (child.mapped) mapped.insert(window);
    }
    return mapped;
}

bool X11Mirror::ewmhManagerRunning() const {
    std::lock_guard lock(mutex_);
    return manager_.running();
}

X11ManagerFacts X11Mirror::manager() const {
    std::lock_guard lock(mutex_);
    return manager_;
}

bool X11Mirror::compositorRunning() const {
    std::lock_guard lock(mutex_);
    return compositor_;
}

// The caller holds mutex_. Adds the client's offset to the frame's current origin: a frame at
// (100, 50) and an offset of (4, 24) give (104, 74). Because the two are stored apart, a moved
// frame needs only its rootChildren_ entry changed. Nothing is returned until the client is placed
// and its frame is a known child of root.
std::optional<ClientFrame> X11Mirror::geometryOf(xcb_window_t window, const Client& client) const {
    if (!client.placed) return std::nullopt;
    const auto frame = rootChildren_.find(client.frame);
    if (frame == rootChildren_.end()) return std::nullopt;
    ClientFrame geometry =
        ClientFrame::of({double(frame->second.x + client.offsetX), double(frame->second.y + client.offsetY),
                         double(client.width), double(client.height)},
                        client.extents, client.gtkExtents);
    noteRefusedLocked(window, geometry);
    return geometry;
}

void X11Mirror::noteRefused(xcb_window_t window, const ClientFrame& frame) const {
    std::lock_guard lock(mutex_);
    noteRefusedLocked(window, frame);
}

void X11Mirror::noteRefusedLocked(xcb_window_t window, const ClientFrame& frame) const {
    // The insert comes last in the condition, so a window is marked only when a note is really
    // written, and then noted once however often its geometry is read.
    if (frame.refused.empty() || !note_ || !refusedNoted_.insert(window).second) return;
    note_("FRAME EXTENTS: CG#" + std::to_string(window) + " " + frame.refused +
          " — cannot be its frame; placed by its own window instead");
}

// Applies one event to the mirror. Each branch takes the lock for its own change, and those that
// must ask the server do so through methods that lock for themselves, so they are called with
// mutex_ free.
void X11Mirror::onEvent(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7F;
    const xcb_window_t root = connection_.root();
    if (const std::optional<xcb_window_t> owner = compositorSelection_.ownerChange(event)) {
        std::lock_guard lock(mutex_);
        compositor_ = *owner != XCB_WINDOW_NONE;
        return;
    }
    switch (type) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            // A property change on root refreshes the stored copy; elsewhere, the check property
            // or the manager's name renews the manager facts, and the rest goes to the client, if
            // mirrored.
            if (notify.window == root) {
                readRootProperty(notify.atom);
            } else if (notify.atom == connection_.atoms().netSupportingWmCheck || isManagerName(notify)) {
                readManagerCheck();
            } else {
                updateClientProperty(notify.window, notify.atom);
            }
            break;
        }
        case XCB_CREATE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (notify.parent != root) break;
            std::lock_guard lock(mutex_);
            // Event positions are of the border's outer corner, while the stored origin lies
            // inside it: x 10 with a border of 2 becomes 12. A new window starts unmapped and its
            // MapNotify follows.
            rootChildren_[notify.window] = {notify.x + notify.border_width, notify.y + notify.border_width, false};
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            // A client without a frame is reported twice, through root and through its own
            // selection: the first moves its rootChildren_ entry, the second sets its size.
            if (notify.event == root) {
                std::lock_guard lock(mutex_);
                const auto child = rootChildren_.find(notify.window);
                if (child == rootChildren_.end()) break;
                child->second.x = notify.x + notify.border_width;
                child->second.y = notify.y + notify.border_width;
            } else if (!isSynthetic(event) && notify.event == notify.window) {
                // The window manager's synthetic ones give root coordinates (ICCCM 4.1.5).
                if (!reshapeClient(notify)) placeClient(notify.window);
            }
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // Both start with the event and window fields.
            const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            const bool mapped = type == XCB_MAP_NOTIFY;
            // The same change can come through root and through the client; setting a flag twice
            // does no harm. Only root's copy speaks for rootChildren_.
            std::lock_guard lock(mutex_);
            if (notify.event == root) {
                if (const auto child = rootChildren_.find(notify.window); child != rootChildren_.end()) {
                    child->second.mapped = mapped;
                }
            }
            if (const auto client = clients_.find(notify.window); client != clients_.end()) {
                client->second.mapped = mapped;
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            if (notify.event == root && notify.parent == root) {
                // The event carries neither border width nor map state, so both are read from the
                // server.
                readRootChild(notify.window);
            } else if (notify.event == root) {
                std::lock_guard lock(mutex_);
                rootChildren_.erase(notify.window);
            }
            // The lock covers only the test, since placeClient asks the server and then locks for
            // itself. Clients outside the mirror cost no round trip.
            bool known = false;
            {
                std::lock_guard lock(mutex_);
                known = clients_.contains(notify.window);
            }
            if (known) placeClient(notify.window);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            std::lock_guard lock(mutex_);
            if (notify.event == root) rootChildren_.erase(notify.window);
            // The manager facts rest on this window, so they go with it.
            if (notify.window == manager_.check) manager_ = {};
            // Its number may come back for another client's window.
            clients_.erase(notify.window);
            pids_.erase(notify.window);
            // Whichever window it was, the epoch moves on and every proven owner is dropped, so an
            // answer asked for before this event is refused.
            ++ownerEpoch_;
            provenOwners_.clear();
            if (lastActive_ == notify.window) lastActive_.reset();
            break;
        }
        default: break;
    }
}

// Reads one of the five root properties kept here and ignores other atoms. Both the seeding and
// PropertyNotify come through it, so both cause the same follow-up reads.
void X11Mirror::readRootProperty(xcb_atom_t atom) {
    const X11Atoms& atoms = connection_.atoms();
    std::optional<PropertyShape> shape;
    if (atom == atoms.netClientList || atom == atoms.netClientListStacking) shape = {XCB_ATOM_WINDOW, 1 << 16};
    if (atom == atoms.netActiveWindow || atom == atoms.netSupportingWmCheck) shape = {XCB_ATOM_WINDOW, 1};
    if (atom == atoms.netSupported) shape = {XCB_ATOM_ATOM, 1 << 16};
    if (!shape) return;
    PropertyValues values = PropertyRequest(events_, connection_.root(), atom, shape->type, shape->maxLongs).values32();
    {
        std::lock_guard lock(mutex_);
        // When nothing is active the property holds none; lastActive_ then keeps the previous
        // window, which only its destruction clears.
        if (atom == atoms.netActiveWindow && values && !values->empty() && (*values)[0] != XCB_WINDOW_NONE) {
            lastActive_ = (*values)[0];
        }
        // Stored even without a value, so a deleted property replaces the old list rather than
        // leaving it in force.
        root_[atom] = values;
    }
    // These follow the store because they take the list or the check window from root_, and come
    // after the block because they lock mutex_ themselves.
    if (atom == atoms.netClientList || atom == atoms.netClientListStacking) readClientList();
    if (atom == atoms.netSupportingWmCheck) readManagerCheck();
    if (atom == atoms.netSupported) {
        std::lock_guard lock(mutex_);
        manager_.supported = supportedBy(manager_.check);
    }
}

std::vector<xcb_atom_t> X11Mirror::supportedBy(xcb_window_t check) const {
    // The caller holds mutex_. Without a confirmed check window the list counts for nothing, as it
    // may be left over from a manager that is gone.
    if (check == XCB_WINDOW_NONE) return {};
    const auto listed = root_.find(connection_.atoms().netSupported);
    if (listed == root_.end() || !listed->second) return {};
    return std::vector<xcb_atom_t>(listed->second->begin(), listed->second->end());
}

bool X11Mirror::isManagerName(const xcb_property_notify_event_t& notify) const {
    std::lock_guard lock(mutex_);
    return notify.atom == connection_.atoms().netWmName && notify.window == manager_.check &&
           notify.window != XCB_WINDOW_NONE;
}

// Accepts a manager only if the window named by root names itself in the same property, as EWMH
// asks: root says 0x400001 and that window must also say 0x400001. Otherwise the facts are
// replaced by empty ones, which also clears those of an earlier manager.
void X11Mirror::readManagerCheck() {
    const xcb_atom_t atom = connection_.atoms().netSupportingWmCheck;
    const PropertyValues named = rootProperty(atom);
    const xcb_window_t check = named && !named->empty() ? xcb_window_t{(*named)[0]} : xcb_window_t{XCB_WINDOW_NONE};
    X11ManagerFacts manager;
    if (check != XCB_WINDOW_NONE) {
        // Its destruction and a change of its own property come as events from here on.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(events_, check, XCB_CW_EVENT_MASK, &mask);
        const PropertyValues own = PropertyRequest(events_, check, atom, XCB_ATOM_WINDOW, 1).values32();
        if (own && !own->empty() && (*own)[0] == check) {
            manager.check = check;
            const std::optional<PropertyValue> name =
                requestClientProperty(events_, connection_.atoms(), check, connection_.atoms().netWmName).get();
            // Only 8-bit data is text; in any other format the name stays empty.
            if (name && name->format == 8) manager.name = sanitizeUtf8(name->data);
        }
    }
    // The facts are gathered aside and moved in under the lock, so readers see the old set or the
    // new one whole. supportedBy needs the lock as well.
    std::lock_guard lock(mutex_);
    manager.supported = supportedBy(manager.check);
    manager_ = std::move(manager);
}

// Brings clients_ in line with the two lists. With {1, 2} listed, {2, 3} stacked and 1 and 4
// mirrored, the union is {1, 2, 3}: 4 is dropped, 2 and 3 are adopted.
void X11Mirror::readClientList() {
    // Openbox updates the stacking list first: a client in either one is mirrored.
    std::vector<std::uint32_t> windows =
        rootProperty(connection_.atoms().netClientList).value_or(std::vector<std::uint32_t>{});
    for (const std::uint32_t stacked :
         rootProperty(connection_.atoms().netClientListStacking).value_or(std::vector<std::uint32_t>{})) {
        if (std::find(windows.begin(), windows.end(), stacked) == windows.end()) windows.push_back(stacked);
    }
    std::vector<xcb_window_t> added;
    {
        std::lock_guard lock(mutex_);
        // Only clients_ is trimmed. The window may still exist, so its pid is kept for a later
        // adoption, until DestroyNotify removes it.
        std::erase_if(clients_, [&](const auto& entry) {
            return std::find(windows.begin(), windows.end(), entry.first) == windows.end();
        });
        for (const xcb_window_t window : windows) {
            if (!clients_.contains(window)) added.push_back(window);
        }
    }
    adopt(added);
}

void X11Mirror::adopt(const std::vector<xcb_window_t>& windows) {
    // Every read goes out before the first reply is read, across the windows as across a
    // window's properties: this runs on the thread that also delivers the shortcut presses.
    std::vector<Adoption> adoptions;
    adoptions.reserve(windows.size());
    for (const xcb_window_t window : windows) adoptions.push_back(requestAdoption(window));
    std::vector<PlaceRequest> placing;
    placing.reserve(adoptions.size());
    // The cookies are copied in the order of the adoptions, so placements[i] belongs to
    // adoptions[i]. Their replies can be claimed once, and place does that.
    for (const Adoption& adoption : adoptions) placing.push_back(adoption.placing);
    const std::vector<std::optional<Placement>> placements = place(placing);
    for (std::size_t i = 0; i < adoptions.size(); ++i) finishAdoption(adoptions[i], placements[i]);
}

X11Mirror::Adoption X11Mirror::requestAdoption(xcb_window_t window) {
    // Selected before the reads, so no change falls between what they see and the events.
    // Readers see the client only once it is whole; its events wait in the queue meanwhile.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The checked form keeps an error with this cookie for finishAdoption to pick up; unchecked,
    // it would turn up in the event queue instead.
    const xcb_void_cookie_t selected = xcb_change_window_attributes_checked(events_, window, XCB_CW_EVENT_MASK, &mask);
    const X11Atoms& atoms = connection_.atoms();
    ClientPropertiesRequest properties(events_, atoms, window);
    std::vector<PropertyRequest> texts;
    // finishAdoption takes these by index, 0, 1 and 2, so the order here must match it.
    for (const xcb_atom_t atom : {atoms.netWmName, xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_WM_CLASS)}) {
        texts.push_back(requestClientProperty(events_, atoms, window, atom));
    }
    PlaceRequest placing(events_, window);
    return {window, selected, std::move(properties), std::move(texts), placing, requestOwner(window)};
}

void X11Mirror::finishAdoption(Adoption& adoption, const std::optional<Placement>& placement) {
    const xcb_window_t window = adoption.window;
    Client client;
    static_cast<ClientProperties&>(client) = adoption.properties.get();
    client.netWmName = adoption.texts[0].get();
    client.wmName = adoption.texts[1].get();
    client.wmClass = adoption.texts[2].get();
    // Without a placement the client is still mirrored, but has no geometry and is not viewable
    // until a later placeClient succeeds.
    if (placement) {
        static_cast<Placement&>(client) = *placement;
        client.placed = true;
    }
    std::optional<std::int32_t> pid;
    // No owner request means the pid was already known when the requests went out.
    if (adoption.owner) {
        pid = adoption.owner->get();
    } else {
        std::lock_guard lock(mutex_);
        if (const auto known = pids_.find(window); known != pids_.end()) pid = known->second;
    }
    // Each list is read at its own PropertyNotify, so the other one can still name a window
    // whose DestroyNotify has come and gone. Nothing is learnt of a window gone before the
    // selection: no DestroyNotify would ever drop it, and X-Resource names whoever holds its
    // id range by now. The reads' replies came after the selection's: this waits for nothing.
    const Reply<xcb_generic_error_t> gone(xcb_request_check(events_, adoption.selected));
    if (gone) return;
    std::lock_guard lock(mutex_);
    // Neither insert overwrites. A list that names a window twice leads to two adoptions, and the
    // second changes nothing here.
    if (pid) pids_.try_emplace(window, *pid);
    clients_.emplace(window, std::move(client));
}

// Asks the server for the whole placement of one client. If the window does not answer, the old
// placement stays.
void X11Mirror::placeClient(xcb_window_t window) {
    std::vector<PlaceRequest> request{PlaceRequest(events_, window)};
    const std::optional<Placement> placed = place(request).front();
    if (!placed) return;
    std::lock_guard lock(mutex_);
    const auto client = clients_.find(window);
    if (client == clients_.end()) return;
    static_cast<Placement&>(client->second) = *placed;
    client->second.placed = true;
}

bool X11Mirror::reshapeClient(const xcb_configure_notify_event_t& notify) {
    // A window manager redraws and composites right after a resize, and a server busy with
    // that answers late: asking it here would hold back every event behind this one.
    std::lock_guard lock(mutex_);
    const auto found = clients_.find(notify.window);
    // An unplaced client has no known parent or frame to judge the event by; returning false sends
    // onEvent to placeClient.
    if (found == clients_.end() || !found->second.placed) return false;
    Client& client = found->second;
    const bool inItsFrame = client.parent == client.frame;
    // Below a window in between, that window may have moved too, which no event here tells.
    if (!inItsFrame && client.frame != notify.window) return false;
    // The event's position is relative to the parent, which here is the frame, so x 4 and y 24
    // without a border become the offset directly. A client that is its own frame takes only the
    // size, as its position lives in rootChildren_.
    if (inItsFrame) {
        client.offsetX = notify.x + notify.border_width;
        client.offsetY = notify.y + notify.border_width;
    }
    client.width = notify.width;
    client.height = notify.height;
    return true;
}

// Works in three rounds: the replies already on their way, the walks up to the frames, then the
// offsets within those frames. Results line up with the requests, and an entry is empty if the
// window or its frame vanished at any stage.
std::vector<std::optional<X11Mirror::Placement>> X11Mirror::place(std::vector<PlaceRequest>& requests) {
    std::vector<std::optional<Placement>> placements(requests.size());
    std::vector<WindowParent> parents;
    std::vector<std::size_t> answered;  // the requests whose windows answered, as `parents`
    for (std::size_t i = 0; i < requests.size(); ++i) {
        PlaceRequest& request = requests[i];
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(events_, request.geometry, nullptr));
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(events_, request.attributes, nullptr));
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(events_, request.tree, nullptr));
        if (!geometry || !attributes || !tree) continue;  // gone: its DestroyNotify follows
        // Unviewable counts as mapped: the window itself is mapped and an ancestor is not, which
        // viewOf settles from the frame.
        placements[i] = Placement{.parent = tree->parent,
                                  .width = geometry->width,
                                  .height = geometry->height,
                                  .mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED};
        parents.push_back({request.window, tree->parent});
        // With three requests and the second window gone, answered is {0, 2}, and frames[1]
        // belongs to request 2.
        answered.push_back(i);
    }
    const std::vector<std::optional<xcb_window_t>> frames = framesAbove(events_, connection_.root(), parents);
    std::vector<std::optional<xcb_translate_coordinates_cookie_t>> offsets(answered.size());
    for (std::size_t at = 0; at < answered.size(); ++at) {
        if (frames[at] && *frames[at] != parents[at].window) {
            // Translating the client's own (0, 0) gives its place inside the frame through any
            // windows in between. All are sent before the first is read, for one round trip in
            // total.
            offsets[at] = xcb_translate_coordinates(events_, parents[at].window, *frames[at], 0, 0);
        }
    }
    for (std::size_t at = 0; at < answered.size(); ++at) {
        std::optional<Placement>& placement = placements[answered[at]];
        if (!frames[at]) {
            placement.reset();
            continue;
        }
        placement->frame = *frames[at];
        // A window that is its own frame needs no translation and leaves the offsets as they were
        // initialised.
        if (!offsets[at]) continue;
        Reply<xcb_translate_coordinates_reply_t> offset(
            xcb_translate_coordinates_reply(events_, *offsets[at], nullptr));
        if (!offset) {
            placement.reset();
            continue;
        }
        placement->offsetX = offset->dst_x;
        placement->offsetY = offset->dst_y;
    }
    return placements;
}

// Points into the client, so use the result only while holding the lock; null means the atom is
// not one of the three texts.
std::optional<PropertyValue>* X11Mirror::textProperty(Client& client, xcb_atom_t atom) const {
    if (atom == connection_.atoms().netWmName) return &client.netWmName;
    if (atom == XCB_ATOM_WM_NAME) return &client.wmName;
    if (atom == XCB_ATOM_WM_CLASS) return &client.wmClass;
    return nullptr;
}

// Decides under the lock whether the property is one kept for a mirrored client, reads it with the
// lock free, then finds the client again, since it may be gone by then.
void X11Mirror::updateClientProperty(xcb_window_t window, xcb_atom_t atom) {
    bool text = false;
    {
        std::lock_guard lock(mutex_);
        const auto client = clients_.find(window);
        if (client == clients_.end()) return;
        text = textProperty(client->second, atom) != nullptr;
        if (!text && !client->second.slotFor(connection_.atoms(), atom)) return;
    }
    if (text) {
        std::optional<PropertyValue> value = requestClientProperty(events_, connection_.atoms(), window, atom).get();
        std::lock_guard lock(mutex_);
        const auto client = clients_.find(window);
        // The same atom matched above, so the pointer is not null here.
        if (client != clients_.end()) *textProperty(client->second, atom) = std::move(value);
        return;
    }
    PropertyValues values = requestClientProperty(events_, connection_.atoms(), window, atom).values32();
    std::lock_guard lock(mutex_);
    const auto client = clients_.find(window);
    if (client == clients_.end()) return;
    *client->second.slotFor(connection_.atoms(), atom) = std::move(values);
    // What the window manager answered rested on them.
    if (atom == XCB_ATOM_WM_NORMAL_HINTS || atom == connection_.atoms().netFrameExtents ||
        atom == connection_.atoms().gtkFrameExtents) {
        client->second.answers.clear();
    }
}

// Keeps one answer for each kind of request: one for a move to (30, 40) replaces that for (10,
// 20), while one for a resize stays. This holds the list to four entries.
void X11Mirror::rememberAnswer(xcb_window_t window, const PlacementAnswer& answer) {
    std::lock_guard lock(mutex_);
    const auto client = clients_.find(window);
    if (client == clients_.end()) return;
    std::vector<PlacementAnswer>& answers = client->second.answers;
    std::erase_if(answers, [&](const PlacementAnswer& known) { return sameKind(known, answer.origin, answer.size); });
    answers.push_back(answer);
}

std::optional<PlacementAnswer> X11Mirror::answerTo(xcb_window_t window, const std::optional<Point>& origin,
                                                   const std::optional<Size>& size) const {
    std::lock_guard lock(mutex_);
    const auto client = clients_.find(window);
    if (client == clients_.end()) return std::nullopt;
    for (const PlacementAnswer& known : client->second.answers) {
        // Both parts must match exactly, including their absence: an answer to a move alone does
        // not serve the same move with a size.
        if (known.origin == origin && known.size == size) return known;
    }
    return std::nullopt;
}

void X11Mirror::readRootChildren() {
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(events_, xcb_query_tree(events_, connection_.root()), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<RootChildRequest> requests;
    requests.reserve(count);
    // All requests are made before the first reply is read, so the seed does not pay a round trip
    // for each child. The children array lies inside the tree reply, which must outlive both
    // loops.
    for (int i = 0; i < count; ++i) requests.emplace_back(events_, children[i]);
    for (int i = 0; i < count; ++i) storeRootChild(children[i], requests[i]);
}

void X11Mirror::readRootChild(xcb_window_t window) {
    RootChildRequest request(events_, window);
    storeRootChild(window, request);
}

void X11Mirror::storeRootChild(xcb_window_t window, RootChildRequest& request) {
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(events_, request.geometry, nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(events_, request.attributes, nullptr));
    if (!geometry || !attributes) return;  // gone: its DestroyNotify follows
    std::lock_guard lock(mutex_);
    // Replaces an existing entry and stores the same inner corner as the event branches, so seeded
    // and updated children compare alike.
    rootChildren_[window] = {geometry->x + geometry->border_width, geometry->y + geometry->border_width,
                             attributes->map_state != XCB_MAP_STATE_UNMAPPED};
}

// Nothing here means the pid is known already, not that the asking failed.
std::optional<OwnerRequest> X11Mirror::requestOwner(xcb_window_t window) {
    {
        std::lock_guard lock(mutex_);
        if (pids_.contains(window)) return std::nullopt;
    }
    // Nothing: asked again when it is adopted again.
    return OwnerRequest(events_, connection_.atoms(), window);
}

void X11Mirror::readCompositor() {
    // The owner is looked up before the lock is taken, so readers do not wait for the server.
    const bool running = compositorSelection_.owner() != XCB_WINDOW_NONE;
    std::lock_guard lock(mutex_);
    compositor_ = running;
}

}  // namespace pivora
