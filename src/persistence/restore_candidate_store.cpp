// Loading with expiry, saving and the launch offer of the restore candidates.
#include "persistence/restore_candidate_store.h"

#include <algorithm>
#include <string>

#include "log/log.h"
#include "persistence/candidate_merger.h"
#include "persistence/restore_candidates_json.h"

namespace pivora {

namespace {

// The groups of `document` without their candidates older than the lifetime at `now`;
// anchors never expire, and a group left without candidates goes.
std::vector<CandidateSlot> unexpired(const RestoreCandidates& document, double now) {
    const auto isYoung = [&](double since) { return now - since <= RestoreCandidateStore::lifetimeSeconds; };
    std::vector<CandidateSlot> kept;
    for (CandidateSlot group : document.slots) {
        if (group.entries) {
            std::erase_if(*group.entries, [&](const SkeletonEntry& entry) {
                return !entry.anchor && !isYoung(entry.lostAt.value_or(document.savedAt));
            });
            group.syncBundleIDs();
        } else if (!isYoung(group.savedAt.value_or(document.savedAt))) {
            continue;
        }
        if (!group.bundleIDs.empty()) kept.push_back(std::move(group));
    }
    return kept;
}

}  // namespace

RestoreCandidateStore::RestoreCandidateStore(Defaults& defaults, Log& log, Clock& clock)
    : defaults_(defaults), log_(log), clock_(clock) {}

std::optional<RestoreCandidates> RestoreCandidateStore::load() {
    const std::lock_guard lock(mutex_);
    return loadLocked();
}

void RestoreCandidateStore::save(const std::optional<RestoreCandidates>& candidates) {
    const std::lock_guard lock(mutex_);
    saveLocked(candidates);
}

void RestoreCandidateStore::update(const Change& change) {
    const std::lock_guard lock(mutex_);
    saveLocked(change(loadLocked()));
}

void RestoreCandidateStore::offer(const std::vector<SkeletonDraft>& drafts, double now) {
    const std::lock_guard lock(mutex_);
    const std::optional<RestoreCandidates> existing = loadLocked();
    const std::optional<RestoreCandidates> merged = CandidateMerger::merge(existing, drafts, now);
    if (!merged || merged == existing) return;
    if (!saveLocked(merged)) return;
    log_.write("RESTORE CANDIDATES: " + std::to_string(merged->count()) +
               " kept for 「前回の登録を復元…」 (nothing registered automatically)");
}

void RestoreCandidateStore::discard() {
    const std::lock_guard lock(mutex_);
    storeText(std::nullopt);
}

void RestoreCandidateStore::keepOwnCopy() {
    const std::lock_guard lock(mutex_);
    ownText();
}

void RestoreCandidateStore::storeText(const std::optional<std::string>& text) {
    if (text) {
        defaults_.setString(key, *text);
    } else {
        defaults_.remove(key);
    }
    remember(text);
}

void RestoreCandidateStore::remember(const std::optional<std::string>& text) {
    if (own_ && !*own_ && text) heldNone_ = true;
    if (own_ && *own_ && *own_ != text) {
        earlier_.push_back(**own_);
        if (earlier_.size() > earlierKept) earlier_.erase(earlier_.begin());
    }
    own_ = text;
}

// Whether `stored`, in place of the store's own text, is an older copy: one the store held
// earlier in this run, a document saved before its own, or no document at all where the store
// held none before it wrote its own (a copy from before the candidates). Anything else is an
// edit the store takes, as it takes what it finds at a start.
bool RestoreCandidateStore::isOlderCopy(const std::optional<std::string>& stored) const {
    if (!own_ || stored == *own_) return false;
    // A value of another type is there for the load to set aside.
    if (!stored) return heldNone_ && !defaults_.contains(key);
    if (std::find(earlier_.begin(), earlier_.end(), *stored) != earlier_.end()) return true;
    const std::optional<RestoreCandidates> theirs = decodeRestoreCandidates(*stored);
    const std::optional<RestoreCandidates> ours = *own_ ? decodeRestoreCandidates(**own_) : std::nullopt;
    return theirs && ours && theirs->savedAt < ours->savedAt;
}

std::optional<std::string> RestoreCandidateStore::ownText() {
    const std::optional<std::string> stored = defaults_.getString(key);
    if (!isOlderCopy(stored)) {
        remember(stored);
        return stored;
    }
    log_.write("RESTORE CANDIDATES: the settings file holds an older copy of them — written back");
    const std::optional<std::string> own = *own_;
    storeText(own);
    return own;
}

std::optional<RestoreCandidates> RestoreCandidateStore::loadLocked() {
    const std::optional<std::string> data = ownText();
    if (!data && !defaults_.contains(key)) return std::nullopt;
    std::optional<RestoreCandidates> document = data ? decodeRestoreCandidates(*data) : std::nullopt;
    if (!document) {
        // Whatever it holds, a text or a value edited into another type, is kept as it is.
        defaults_.rename(key, unreadableKey);
        remember(std::nullopt);
        log_.write("RESTORE CANDIDATES: unreadable — kept as restoreCandidates.unreadable");
        return std::nullopt;
    }
    const std::size_t before = document->count();
    document->slots = unexpired(*document, clock_.secondsSince1970());
    const std::size_t after = document->count();
    if (after == before) return document;
    log_.write("RESTORE CANDIDATES: " + std::to_string(before - after) + " expired (older than 7 days) — removed");
    if (document->slots.empty()) document.reset();
    saveLocked(document);
    return document;
}

bool RestoreCandidateStore::saveLocked(const std::optional<RestoreCandidates>& candidates) {
    const std::optional<std::string> text = candidates ? encodeRestoreCandidates(*candidates) : std::nullopt;
    storeText(text);
    return text.has_value();
}

}  // namespace pivora
