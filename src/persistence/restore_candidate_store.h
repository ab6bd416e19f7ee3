// The stored restore candidates: reads them with expiry and recovery from unreadable
// data, writes them, and offers the candidates of a launch. The launch offer runs on the
// worker thread and the rest on the main thread, so each call holds one lock for the
// whole of its read, change and write.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/clock.h"
#include "desktop/defaults.h"
#include "persistence/restore_candidates.h"
#include "persistence/restore_plan.h"

namespace pivora {

class Log;

class RestoreCandidateStore {
public:
    static constexpr const char* key = "restoreCandidates";
    static constexpr const char* unreadableKey = "restoreCandidates.unreadable";
    static constexpr double lifetimeSeconds = 604800;  // 7 days

    // `clock` gives the calendar time that candidates age by.
    RestoreCandidateStore(Defaults& defaults, Log& log, Clock& clock);
    RestoreCandidateStore(const RestoreCandidateStore&) = delete;
    RestoreCandidateStore& operator=(const RestoreCandidateStore&) = delete;

    // The current candidates, without those lost more than 7 days ago (the document is
    // rewritten, or removed when none is left, only when some expired). Nothing when no
    // document is stored, the last candidates expired or the stored data is unreadable;
    // unreadable data is set aside under unreadableKey.
    std::optional<RestoreCandidates> load();

    // Writes the document; nothing, or one that cannot be encoded, removes the key.
    void save(const std::optional<RestoreCandidates>& candidates);

    // Loads the candidates, hands them to `change` and saves what it gives back, with no
    // other call of the store in between. `change` must not call the store.
    using Change = std::function<std::optional<RestoreCandidates>(std::optional<RestoreCandidates>)>;
    void update(const Change& change);

    // Merges the drafts of this launch, lost at `now` (seconds since 1970), into the stored
    // candidates and saves them when that changed anything.
    void offer(const std::vector<SkeletonDraft>& drafts, double now);

    // Removes the stored candidates.
    void discard();

    // Writes the candidates back when the defaults hold an older copy of them than the store
    // last read or wrote: an older file put in place while the program runs.
    void keepOwnCopy();

private:
    std::optional<RestoreCandidates> loadLocked();
    // Whether the document was stored.
    bool saveLocked(const std::optional<RestoreCandidates>& candidates);

    Defaults& defaults_;
    Log& log_;
    // Writes the text, or removes the key for none, and remembers it as the store's own.
    void storeText(const std::optional<std::string>& text);
    // The defaults' text, replaced by the store's own when an older copy took its place.
    std::optional<std::string> ownText();
    bool isOlderCopy(const std::optional<std::string>& stored) const;
    // Makes `text` the store's own; the one before joins the earlier ones.
    void remember(const std::optional<std::string>& text);

    Clock& clock_;
    std::mutex mutex_;
    // The text the store last read or wrote (none: no candidates); unknown before the first.
    std::optional<std::optional<std::string>> own_;
    // The texts it held before in this run, the latest last.
    static constexpr std::size_t earlierKept = 16;
    std::vector<std::string> earlier_;
    // Whether it held no candidates earlier in this run, before it held some.
    bool heldNone_ = false;
};

}  // namespace pivora
