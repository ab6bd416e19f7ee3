// The registration store's saves, its edits of the saved data and its identity answers.
#include "persistence/registration_store.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

#include "log/log.h"
#include "persistence/recently_gone.h"
#include "persistence/saved_registrations_json.h"

namespace pivora {

namespace {

// The stored document when it is one the store accepts.
std::optional<SavedRegistrations> readable(const std::optional<std::string>& text) {
    // A missing text, one that does not decode and one of another version all give nothing, so
    // callers treat the three alike.
    if (!text) return std::nullopt;
    std::optional<SavedRegistrations> document = decodeSavedRegistrations(*text);
    if (!document || document->version != SavedRegistrations::currentVersion) return std::nullopt;
    return document;
}

}  // namespace

// The store keeps references to the defaults, the log and the clock, and its destructor may still
// write through them, so they must outlive it.
RegistrationStore::RegistrationStore(Defaults& defaults, Log& log, Clock& clock, bool shutdownProtection)
    : defaults_(defaults), log_(log), clock_(clock), shutdownProtection_(shutdownProtection) {}

RegistrationStore::~RegistrationStore() { writeAgain(); }

void RegistrationStore::writeAgain() {
    // Works on a copy, because store resets or reassigns unwritten_ while its argument is still in
    // use.
    if (const std::optional<std::string> encoded = unwritten_) store(*encoded);
}

SavedRegistrations RegistrationStore::load() {
    // Asked first, so that a key never written gives an empty document without being set aside and
    // logged as unreadable.
    if (!defaults_.contains(key)) return {};
    if (std::optional<SavedRegistrations> document = readable(defaults_.getString(key))) return *document;
    // Whatever it holds, a text or a value edited into another type, is kept as it is.
    defaults_.rename(key, unreadableKey);
    log_.write("RESTORE: saved registrations unreadable — kept as registrations.unreadable, starting empty");
    return {};
}

// The checks at the top come before the merge, so a skipped save leaves the pending windows, the
// known records and the stored document as they were.
std::optional<RegistrationStore::Warnings> RegistrationStore::save(const std::vector<LiveSlot>& live,
                                                                   const RestoreEnvironment& env) {
    if (!ready_) return std::nullopt;
    if (frozenUntil_ && clock_.now() < *frozenUntil_) return std::nullopt;
    // Without the list, windows could not be identified properly, and a merge could drop
    // registrations from the document.
    if (env.cgListUnavailable) {
        log_.write("SAVE: window list unavailable — not saved this time (saved data kept)");
        return std::nullopt;
    }

    // The merge replaces known_ with the records of this save; keep then copies them into
    // lastIdentity_.
    RegistrationMatcher::MergeResult merged = RegistrationMatcher::merge(live, known_, pending_, env, originalOrder_);
    if (!sessionOnly_) logNotSaved(merged.unsaved, live);
    // keep moves the pending windows and the document out of merged but leaves unsaved alone, so
    // the warnings can still be returned below.
    if (!keep(merged, live)) return std::nullopt;
    // Empty warnings rather than nothing: the save did take place.
    if (sessionOnly_) return Warnings{};
    return std::move(merged.unsaved);
}

bool RegistrationStore::saveRemembered(const std::vector<LiveSlot>& live, const RestoreEnvironment& env) {
    if (!ready_) return false;
    if (frozenUntil_ && clock_.now() < *frozenUntil_) return false;
    // The merge is handed known_ to replace. The lambda reads this copy, so its answers do not
    // depend on when that happens.
    const RegistrationMatcher::KnownRecords before = known_;
    RegistrationMatcher::MergeResult merged = RegistrationMatcher::mergeRemembered(
        live, known_,
        [&](const LiveSlot::Item& item) {
            return RegistrationMatcher::rememberedIdentity(item, identityIn(item.id, before), env);
        },
        pending_, originalOrder_);
    return keep(merged, live);
}

// lastIdentity_ is asked first: it keeps the record of a live registration that the latest save
// could not identify, while known_ holds just those the latest merge saved.
std::optional<SavedWindow> RegistrationStore::identityIn(const Uuid& id,
                                                         const RegistrationMatcher::KnownRecords& known) const {
    if (const auto found = lastIdentity_.find(id); found != lastIdentity_.end()) return found->second;
    if (const auto found = known.find(id); found != known.end()) return found->second;
    return std::nullopt;
}

// Also updates the store's memory, in an order that matters: the previous document is needed to
// find what has gone, so lastSaved_ is replaced only after the new one is computed.
bool RegistrationStore::keep(RegistrationMatcher::MergeResult& merged, const std::vector<LiveSlot>& live) {
    pending_ = std::move(merged.pending);
    // Gone for good, not recently: they are offered as restore candidates instead.
    std::vector<SavedWindow> lost;
    // A draft also lists the neighbours that are still saved, as a frame for the lost ones. Of A,
    // B and C with only B marked lost, just B is collected.
    for (const SkeletonDraft& draft : merged.lost)
        for (const SkeletonDraft::Item& item : draft.items)
            if (item.lost) lost.push_back(item.record);
    lostDrafts_.insert(lostDrafts_.end(), merged.lost.begin(), merged.lost.end());
    // The lost windows are taken out of the previous document, so that comparing it with the new
    // one does not keep them as recently gone too.
    const std::optional<SavedRegistrations> previous =
        lastSaved_ && !lost.empty() ? lastSaved_->removing(lost) : lastSaved_;

    // Adds to the older identities instead of replacing them, so a registration missing from this
    // save's records keeps the one it had.
    for (const auto& [id, record] : known_) lastIdentity_.insert_or_assign(id, record);
    std::unordered_set<Uuid> liveIDs;
    for (const LiveSlot& slot : live)
        for (const LiveSlot::Item& item : slot.items) liveIDs.insert(item.id);
    // Identities of registrations no longer live are dropped, or the map would grow with each
    // window ever registered.
    std::erase_if(lastIdentity_, [&liveIDs](const auto& entry) { return !liveIDs.contains(entry.first); });

    SavedRegistrations result =
        shutdownProtection_ ? RecentlyGone::keep(previous, merged.saved, clock_.secondsSince1970(), lastLiveShown_)
                            : std::move(merged.saved);
    // Counted before lastSaved_ is replaced. The line below is logged on a change only: from 2 to
    // 3, but not from 2 to 2.
    const int goneBefore = lastSaved_ ? RecentlyGone::count(*lastSaved_) : 0;
    const int goneNow = RecentlyGone::count(result);
    lastSaved_ = result;
    if (goneNow != goneBefore)
        log_.write("REGISTRATIONS: " + std::to_string(goneNow) + " recently gone kept for 120s (shutdown protection)");
    return write(result);
}

// Compares this save's warnings with those of the save before, so a lasting problem is logged once
// and not at each save.
void RegistrationStore::logNotSaved(const Warnings& unsaved, const std::vector<LiveSlot>& live) {
    for (const LiveSlot& slot : live) {
        for (std::size_t position = 0; position < slot.items.size(); ++position) {
            const LiveSlot::Item& item = slot.items[position];
            // Slots and positions count from 1 in the log: slot 0, position 2 reads "slot 1 [3]".
            const std::string label = "slot " + std::to_string(slot.slot + 1) + " [" + std::to_string(position + 1) +
                                      "] pid=" + std::to_string(item.pid);
            const auto warning = unsaved.find(item.id);
            const auto before = lastNotSaved_.find(item.id);
            const bool warnedBefore = before != lastNotSaved_.end();
            if (warning != unsaved.end()) {
                // The same registration is logged again when its reason changes.
                if (!warnedBefore || before->second != warning->second)
                    log_.write("SAVE: " + label + " not saved — " + warning->second.detail +
                               " (still registered; warning shown)");
            } else if (warnedBefore) {
                log_.write("SAVE: " + label + " saved again — warning cleared");
            }
        }
    }
    // Replaced as a whole, after the comparison. A registration that is no longer live drops out
    // without a "saved again" line, since the loop visits live ones only.
    lastNotSaved_ = unsaved;
}

// The result tells whether the document could be encoded. A failed write still gives true, because
// the text then waits in unwritten_.
bool RegistrationStore::write(const SavedRegistrations& document) {
    const std::optional<std::string> encoded = encodeSavedRegistrations(document);
    if (!encoded) {
        // What is stored stays as it was, older than the registrations: said once, and the
        // store stays unsaved until a document encodes again.
        if (!unencodable_) log_.write("SAVE: registrations could not be encoded — tried again at the next save");
        unencodable_ = true;
        return false;
    }
    // The defaults compare with what the file holds: an older copy put in its place while we
    // run is written over, and an unchanged one is left alone.
    store(*encoded);
    return true;
}

void RegistrationStore::store(const std::string& encoded) {
    // Read before the flags are cleared below; afterwards a recovery could not be told from an
    // ordinary write.
    const bool wasUnsaved = unwritten_ || unencodable_;
    unencodable_ = false;
    if (defaults_.setString(key, encoded)) {
        if (wasUnsaved) log_.write("SAVE: registrations written again");
        unwritten_.reset();
        return;
    }
    // Logged at the first failure only; unwritten_ being set marks the later ones as repeats.
    if (!unwritten_) log_.write("SAVE: registrations could not be written — tried again every 5s until it works");
    // The newest document replaces one already waiting, so an outdated text is not written later.
    unwritten_ = encoded;
}

// Collects the saved records first, since the documents are edited by window record and not by
// registration id.
void RegistrationStore::removedByUser(const std::vector<Uuid>& ids) {
    std::vector<SavedWindow> removed;
    for (const Uuid& id : ids) {
        if (const auto found = lastIdentity_.find(id); found != lastIdentity_.end()) {
            removed.push_back(found->second);
            lastIdentity_.erase(found);
        }
        // Erased here as well, because identityIn falls back to known_ and would still answer for
        // the removed registration.
        known_.erase(id);
    }
    // Before the launch restore, or when none of the ids had an identity, the saved data is left
    // untouched.
    if (!ready_ || removed.empty()) return;

    // The next save compares with this document. A removed window left in it would look as if it
    // had just gone and could be kept as such.
    if (lastSaved_) lastSaved_ = lastSaved_->removing(removed);
    std::erase_if(lastLiveShown_, [&removed](const auto& entry) {
        return std::any_of(removed.begin(), removed.end(),
                           [&entry](const SavedWindow& window) { return window.sameWindow(entry.second); });
    });

    // Only a document the store can read is edited; anything else stays for load to judge.
    const std::optional<SavedRegistrations> stored = readable(defaults_.getString(key));
    if (!stored) return;
    const SavedRegistrations updated = stored->removing(removed);
    // Also written when nothing changed but a document is waiting: that one may still hold the
    // removed windows, and writing it later would bring them back.
    if (updated != *stored || unwritten_) write(updated);
    log_.write("REGISTRATIONS: " + std::to_string(removed.size()) +
               " unregistered by the user — removed from the saved data");
}

// Hands the drafts over and empties the list in one step, so each draft is given out once.
std::vector<SkeletonDraft> RegistrationStore::takeLost() { return std::exchange(lostDrafts_, {}); }

std::vector<RegistrationStore::UnrestoredCount> RegistrationStore::unrestoredCounts() const {
    std::vector<UnrestoredCount> counts;
    for (const SavedSlot& slot : pending_)
        if (!slot.windows.empty())
            counts.push_back({slot.display, slot.slot.rawValue, static_cast<int>(slot.windows.size())});
    return counts;
}

std::vector<std::int32_t> RegistrationStore::pendingProcesses() const {
    // The set both removes duplicates and sorts: windows of processes 40, 12 and 40 give 12, 40.
    std::set<std::int32_t> pids;
    for (const SavedSlot& slot : pending_)
        for (const SavedWindow& window : slot.windows) pids.insert(window.pid);
    return {pids.begin(), pids.end()};
}

// A pending window that its process does not list at the moment is left out, so the result can be
// shorter than the pending list.
std::vector<Element> RegistrationStore::pendingWindows(const RestoreEnvironment& env) const {
    std::vector<Element> windows;
    for (const SavedSlot& slot : pending_)
        for (const SavedWindow& window : slot.windows)
            if (const auto listed = env.numbered(env.axWindows(window.pid), window.windowID).window)
                windows.push_back(listed->element);
    return windows;
}

std::optional<SavedWindow> RegistrationStore::identity(const Uuid& id) const { return identityIn(id, known_); }

// Follows the rule of RegistrationMatcher::insertAtOriginalPlace, but returns an index into live
// instead of inserting. The window must still be pending when this is called.
std::optional<std::size_t> RegistrationStore::originalPlace(
    const WindowProof& proof, const std::string& display, int slot,
    const std::vector<std::optional<std::uint32_t>>& live) const {
    // An identity by exclusion is not sure enough to reorder the slot by.
    if (proof.method == RegistrationMatcher::byExclusion) return std::nullopt;
    const auto pendingSlot = std::find_if(pending_.begin(), pending_.end(), [&](const SavedSlot& saved) {
        return saved.display == display && saved.slot.rawValue == slot;
    });
    if (pendingSlot == pending_.end()) return std::nullopt;
    const auto saved = std::find_if(
        pendingSlot->windows.begin(), pendingSlot->windows.end(),
        [&proof](const SavedWindow& window) { return window.windowID == proof.windowID && window.pid == proof.pid; });
    // A record that carries identifiedBy gives no place either.
    if (saved == pendingSlot->windows.end() || saved->identifiedBy) return std::nullopt;

    const auto order = originalOrder_.find(slotKeyText(display, slot));
    if (order == originalOrder_.end()) return std::nullopt;
    const std::vector<std::uint32_t>& numbers = order->second;
    // Saved order 10, 20, 30, 40 and live 50, 20, 10: for window 30 the search goes back to 20,
    // finds it at index 1 and returns 2. That 10 stands further back in live makes no difference.
    const auto place = std::find(numbers.begin(), numbers.end(), proof.windowID);
    if (place == numbers.end()) return std::nullopt;
    // Just behind the nearest window saved before it that the slot holds now.
    for (auto earlier = place; earlier != numbers.begin();) {
        --earlier;
        // A live window without a number is an empty optional and matches nothing, yet it still
        // counts in the index.
        const auto neighbour = std::find(live.begin(), live.end(), std::optional<std::uint32_t>(*earlier));
        if (neighbour != live.end()) return static_cast<std::size_t>(neighbour - live.begin()) + 1;
    }
    // The window's place is known but none of those saved before it is here, so it goes to the
    // front. This differs from the empty result, which means that no place is known.
    return 0;
}

std::unordered_map<Uuid, WindowProof> RegistrationStore::capture(const std::vector<LiveSlot>& live,
                                                                 const std::function<RestoreEnvironment()>& env) {
    // The pointers refer to items of live, which stays unchanged during the call. A registration
    // can be in both lists.
    std::vector<const LiveSlot::Item*> needIdentity;
    std::vector<const LiveSlot::Item*> needProof;
    for (const LiveSlot& slot : live) {
        for (const LiveSlot::Item& item : slot.items) {
            if (!lastIdentity_.contains(item.id)) needIdentity.push_back(&item);
            if (!item.proof) needProof.push_back(&item);
        }
    }
    std::unordered_map<Uuid, WindowProof> proofs;
    // Leaves before env is called, so a call with nothing missing costs no reading of the desktop.
    if (needIdentity.empty() && needProof.empty()) return proofs;

    // Built once and shared by both passes, so identities and proofs rest on the same facts.
    const RestoreEnvironment facts = env();
    // Identities come first, because the proof pass asks identity() and can then use those just
    // found. One that cannot be established is left out and tried again at the next call.
    for (const LiveSlot::Item* item : needIdentity)
        if (std::optional<SavedWindow> record = RegistrationMatcher::identity(*item, known_, facts))
            lastIdentity_.insert_or_assign(item->id, std::move(*record));
    for (const LiveSlot::Item* item : needProof)
        if (std::optional<WindowProof> proof = RegistrationMatcher::captureProof(*item, identity(item->id), facts))
            proofs.insert_or_assign(item->id, std::move(*proof));
    return proofs;
}

// save and saveRemembered check the time set here and resume by themselves once it has passed. A
// second request starts the pause anew: requests at 100 s and 200 s end it at 500 s, not 400 s.
void RegistrationStore::freezeForPowerOff() {
    if (!shutdownProtection_) return;
    // On the monotonic clock: a calendar clock stepped meanwhile neither ends nor stretches it.
    frozenUntil_ = clock_.now() + seconds(powerOffPauseSeconds);
    log_.write("REGISTRATIONS: power off requested — saving paused for 300s (saved layout kept)");
}

}  // namespace pivora
