// The restore-candidate store over the user defaults: unreadable data set aside, expiry
// after exactly seven days, the launch offer, removal of the key, and whole operations
// that two threads cannot interleave.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/defaults.h"
#include "desktop/sim/virtual_clock.h"
#include "persistence/candidate_merger.h"
#include "persistence/restore_candidate_store.h"
#include "persistence/restore_candidates_json.h"
#include "support/log_capture.h"
#include "support/log_lines.h"
#include "support/memory_defaults.h"

namespace pivora {
namespace {

constexpr double week = RestoreCandidateStore::lifetimeSeconds;
const std::string unreadableLine = "RESTORE CANDIDATES: unreadable — kept as restoreCandidates.unreadable";

SavedWindow mail(std::uint32_t windowID) { return {"org.example.Mail", 300, 1700000000.5, windowID}; }
SkeletonEntry anchorOf(const SavedWindow& window) { return {window.bundleID, window, std::nullopt, std::nullopt}; }
SkeletonEntry candidate(const std::string& bundleID, std::optional<double> lostAt) {
    return {bundleID, std::nullopt, std::nullopt, lostAt};
}
CandidateSlot group(std::vector<SkeletonEntry> entries, int slot = 0) {
    CandidateSlot result{"main", slot, {}, std::move(entries), std::nullopt};
    result.syncBundleIDs();
    return result;
}
// A slot whose second window was lost at this launch.
SkeletonDraft draft(int slot) {
    return {
        "main", slot, {{mail(10 + std::uint32_t(slot)), false, true}, {mail(20 + std::uint32_t(slot)), true, false}}};
}

class RestoreCandidateStoreTest : public ::testing::Test {
protected:
    double now() { return clock.secondsSince1970(); }

    void put(const std::string& text) { defaults.setString(RestoreCandidateStore::key, text); }
    void put(const RestoreCandidates& document) { put(*encodeRestoreCandidates(document)); }
    std::optional<std::string> storedText() const { return defaults.getString(RestoreCandidateStore::key); }
    std::optional<RestoreCandidates> stored() const {
        const std::optional<std::string> text = storedText();
        return text ? decodeRestoreCandidates(*text) : std::nullopt;
    }
    std::vector<std::string> lines() { return startingWith(logs.messages(), "RESTORE CANDIDATES:"); }

    MemoryDefaults defaults;
    LogCapture logs;
    VirtualClock clock;
    RestoreCandidateStore store{defaults, logs.log(), clock};
};

TEST_F(RestoreCandidateStoreTest, UnreadableDataIsSetAsideUnchanged) {
    const std::string texts[] = {
        R"({"version":2,"savedAt":1800000000,"slots":[]})",
        R"({"version":1,"slots":[]})",
        "not JSON \xff",
        // Slots outside the layouts' four: confirming one would register into a slot that
        // the saved registrations cannot hold.
        R"({"version":1,"savedAt":1800000000,"slots":[{"display":"main","slot":4,"bundleIDs":["a"]}]})",
        R"({"version":1,"savedAt":1800000000,"slots":[{"display":"main","slot":-1,"bundleIDs":["a"]}]})",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        defaults.setString(RestoreCandidateStore::unreadableKey, "an earlier copy");
        put(text);
        const std::size_t seen = lines().size();

        EXPECT_EQ(store.load(), std::nullopt);
        EXPECT_EQ(defaults.getString(RestoreCandidateStore::unreadableKey), text);
        EXPECT_EQ(storedText(), std::nullopt);
        EXPECT_EQ(withoutFirst(lines(), seen), std::vector<std::string>{unreadableLine});
    }
}

// A hand-edited value of another type is no document either: it is kept aside as it is,
// and the next offer does not write over it.
TEST_F(RestoreCandidateStoreTest, AValueThatIsNotATextIsSetAsideAndOutlivesTheNextOffer) {
    const std::string document = R"({"version":1,"savedAt":1800000000,"slots":[]})";
    const struct {
        const char* name;
        std::function<void(Defaults&, const char*)> put;
        std::function<bool(const Defaults&, const char*)> holds;
    } cases[] = {
        {"Integer", [](Defaults& d, const char* key) { d.setInteger(key, 1); },
         [](const Defaults& d, const char* key) { return d.getInteger(key) == 1; }},
        {"ListOfTexts", [&](Defaults& d, const char* key) { d.setStringList(key, {document}); },
         [&](const Defaults& d, const char* key) { return d.getStringList(key) == std::vector{document}; }},
        {"Dictionary",
         [&](Defaults& d, const char* key) {
             d.setStringMap(key, {{"text", document}});
         },
         [&](const Defaults& d, const char* key) {
             return d.getStringMap(key) == std::map<std::string, std::string>{{"text", document}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.put(defaults, RestoreCandidateStore::key);
        const std::size_t seen = lines().size();

        EXPECT_EQ(store.load(), std::nullopt);
        EXPECT_TRUE(c.holds(defaults, RestoreCandidateStore::unreadableKey));
        EXPECT_FALSE(defaults.contains(RestoreCandidateStore::key));
        EXPECT_EQ(withoutFirst(lines(), seen), std::vector<std::string>{unreadableLine});

        store.offer({draft(0)}, now());
        EXPECT_TRUE(c.holds(defaults, RestoreCandidateStore::unreadableKey));
        ASSERT_TRUE(stored());
        EXPECT_EQ(stored()->count(), 1u);
        defaults.remove(RestoreCandidateStore::key);
    }
}

TEST_F(RestoreCandidateStoreTest, CandidatesExpireOneSecondAfterSevenDays) {
    // Anchors never expire; a candidate without its own time ages with the document.
    const SkeletonEntry anchor = anchorOf(mail(1));
    const SkeletonEntry young = candidate("Young", now() - 10);
    const RestoreCandidates document{
        1,
        now() - week,
        {group({anchor, candidate("Kept", now() - week), candidate("Expired", now() - week - 1),
                candidate("AgedWithDocument", std::nullopt), young}),
         group({candidate("AlsoExpired", now() - week - 1)}, 1)}};
    put(document);

    const RestoreCandidates expected{
        1,
        now() - week,
        {group({anchor, candidate("Kept", now() - week), candidate("AgedWithDocument", std::nullopt), young})}};
    EXPECT_EQ(store.load(), expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(lines(), std::vector<std::string>{"RESTORE CANDIDATES: 2 expired (older than 7 days) — removed"});

    // The same second later the document still holds what it held: nothing is written.
    const std::size_t changes = defaults.writes().size();
    EXPECT_EQ(store.load(), expected);
    EXPECT_EQ(defaults.writes().size(), changes);

    clock.setWall(now() + 1);
    const RestoreCandidates later{1, expected.savedAt, {group({anchor, young})}};
    EXPECT_EQ(store.load(), later);
    EXPECT_EQ(stored(), later);
    EXPECT_EQ(lines().back(), "RESTORE CANDIDATES: 2 expired (older than 7 days) — removed");
}

TEST_F(RestoreCandidateStoreTest, LastCandidatesExpiringRemoveTheKey) {
    put(RestoreCandidates{1, now(), {group({anchorOf(mail(1)), candidate("Notes", now() - week - 1)})}});
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_FALSE(defaults.contains(RestoreCandidateStore::key));
    EXPECT_EQ(lines(), std::vector<std::string>{"RESTORE CANDIDATES: 1 expired (older than 7 days) — removed"});
}

TEST_F(RestoreCandidateStoreTest, OlderFormGroupWithoutItsOwnTimeExpiresWithTheDocument) {
    const CandidateSlot withoutTime{"main", 0, {"a", "b"}, std::nullopt, std::nullopt};
    const CandidateSlot withTime{"main", 1, {"c"}, std::nullopt, now() - 10};
    put(RestoreCandidates{1, now() - week, {withoutTime, withTime}});
    EXPECT_EQ(store.load(), (RestoreCandidates{1, now() - week, {withoutTime, withTime}}));

    clock.setWall(now() + 1);
    const RestoreCandidates expected{1, now() - week - 1, {withTime}};
    EXPECT_EQ(store.load(), expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(lines(), std::vector<std::string>{"RESTORE CANDIDATES: 2 expired (older than 7 days) — removed"});
}

TEST_F(RestoreCandidateStoreTest, GroupOfAnchorsOnlyIsLeftOutButNotRewritten) {
    const CandidateSlot anchorsOnly = group({anchorOf(mail(1)), anchorOf(mail(2))});
    const CandidateSlot withCandidate = group({candidate("Notes", now())}, 1);
    put(RestoreCandidates{1, now(), {anchorsOnly, withCandidate}});
    const std::optional<std::string> text = storedText();
    const std::size_t changes = defaults.writes().size();

    EXPECT_EQ(store.load(), (RestoreCandidates{1, now(), {withCandidate}}));
    EXPECT_EQ(storedText(), text);
    EXPECT_EQ(defaults.writes().size(), changes);
    EXPECT_EQ(lines(), std::vector<std::string>{});

    // No candidate left, yet a document: the menu offers it with its count of 0.
    put(RestoreCandidates{1, now(), {anchorsOnly}});
    EXPECT_EQ(store.load(), (RestoreCandidates{1, now(), {}}));
}

TEST_F(RestoreCandidateStoreTest, OfferKeepsTheLostWindowsOfALaunch) {
    store.offer({draft(0)}, now());

    const std::optional<RestoreCandidates> expected = CandidateMerger::merge(std::nullopt, {draft(0)}, now());
    ASSERT_TRUE(expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "RESTORE CANDIDATES: 1 kept for 「前回の登録を復元…」 (nothing registered automatically)"});
}

TEST_F(RestoreCandidateStoreTest, OfferThatChangesNothingWritesAndLogsNothing) {
    store.offer({}, now());
    EXPECT_EQ(storedText(), std::nullopt);

    store.offer({draft(0)}, now());
    const std::optional<std::string> text = storedText();
    const std::size_t changes = defaults.writes().size();
    const std::size_t seen = logs.messages().size();

    // A later launch that lost nothing.
    clock.setWall(now() + 3600);
    SkeletonDraft nothingLost = draft(1);
    nothingLost.items[1].lost = false;
    store.offer({nothingLost}, now());
    store.offer({}, now());

    EXPECT_EQ(storedText(), text);
    EXPECT_EQ(defaults.writes().size(), changes);
    EXPECT_EQ(withoutFirst(logs.messages(), seen), std::vector<std::string>{});
}

// An older copy of the file put in place while the program runs brings its candidates back
// into the defaults; the store's own are written back over them.
TEST_F(RestoreCandidateStoreTest, CandidatesReplacedByAnOlderCopyAreWrittenBack) {
    store.offer({draft(0)}, now());
    const std::optional<std::string> older = storedText();
    store.offer({draft(1)}, now());
    const std::optional<std::string> current = storedText();
    ASSERT_NE(older, current);

    for (const bool atTheNextOffer : {false, true}) {
        SCOPED_TRACE(atTheNextOffer ? "at the next offer" : "after a save of the registrations");
        put(*older);
        if (atTheNextOffer) {
            store.offer({}, now());
        } else {
            store.keepOwnCopy();
        }
        EXPECT_EQ(storedText(), current);
    }
    EXPECT_EQ(std::ranges::count(lines(), std::string("RESTORE CANDIDATES: the settings file holds an older copy of "
                                                      "them — written back")),
              2);
}

// A copy from before any candidates has no key at all: it used to be taken as the user's
// removal of them, and the candidates of this run were lost. Where the run began with
// candidates, a missing key is an edit like any other.
TEST_F(RestoreCandidateStoreTest, ACopyWithoutTheKeyFromBeforeTheCandidatesIsAnOlderCopy) {
    for (const bool begunWithCandidates : {false, true}) {
        SCOPED_TRACE(begunWithCandidates ? "begun with candidates" : "begun without");
        defaults.remove(RestoreCandidateStore::key);
        if (begunWithCandidates) put(RestoreCandidates{1, now(), {group({candidate("Notes", now())})}});
        RestoreCandidateStore run(defaults, logs.log(), clock);
        run.load();
        run.offer({draft(0)}, now());
        const std::optional<std::string> current = storedText();
        ASSERT_TRUE(current);

        defaults.remove(RestoreCandidateStore::key);
        run.keepOwnCopy();
        EXPECT_EQ(storedText(), begunWithCandidates ? std::nullopt : current);
    }
}

TEST_F(RestoreCandidateStoreTest, OfferThatCannotBeStoredSaysNothingKept) {
    SkeletonDraft unwritable = draft(0);
    unwritable.items[1].record.bundleID = "org.example.\xff";
    store.offer({unwritable}, now());
    EXPECT_EQ(storedText(), std::nullopt);
    EXPECT_EQ(lines(), std::vector<std::string>{});
}

TEST_F(RestoreCandidateStoreTest, LastCandidateRemovedRemovesTheKey) {
    store.offer({draft(0)}, now());
    const std::optional<RestoreCandidates> listed = store.load();
    ASSERT_TRUE(listed);

    store.save(listed->applying({{{"main", 0, 0, 0}, std::nullopt}}, listed->slots));
    EXPECT_FALSE(defaults.contains(RestoreCandidateStore::key));
}

TEST_F(RestoreCandidateStoreTest, SaveAndDiscard) {
    const RestoreCandidates document{1, now(), {group({candidate("Notes", now())})}};
    store.save(document);
    EXPECT_EQ(stored(), document);

    RestoreCandidates unwritable = document;
    unwritable.savedAt = std::numeric_limits<double>::infinity();
    store.save(unwritable);
    EXPECT_FALSE(defaults.contains(RestoreCandidateStore::key));

    store.save(document);
    store.discard();
    EXPECT_FALSE(defaults.contains(RestoreCandidateStore::key));
}

TEST_F(RestoreCandidateStoreTest, OffersFromTwoThreadsBothKeepTheirCandidates) {
    // The first read waits for a second one to begin (for a while: with the store held
    // through each offer none can), so that an offer that let go of the store between its
    // read and its write would read before the other one wrote, and overwrite it.
    std::mutex gateMutex;
    std::condition_variable gate;
    int readers = 0;
    defaults.beforeRead = [&] {
        std::unique_lock lock(gateMutex);
        ++readers;
        gate.notify_all();
        gate.wait_for(lock, std::chrono::milliseconds(300), [&] { return readers >= 2; });
    };
    const double at = now();
    std::thread first([&] { store.offer({draft(0)}, at); });
    std::thread second([&] { store.offer({draft(1)}, at); });
    first.join();
    second.join();

    const std::optional<RestoreCandidates> result = stored();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count(), 2u);
}

TEST_F(RestoreCandidateStoreTest, AnOfferDuringAConfirmationKeepsWhatEachOfThemLeft) {
    const RestoreCandidates listed{1, now(), {group({candidate("Notes", now()), candidate("Notes", now())})}};
    put(listed);
    // The confirmation fills the first candidate while the launch offers one of another slot.
    // It waits for the offer to end (for a while: with the store held through the confirmation
    // it cannot), so that a confirmation that let go of the store between its read and its
    // write would write over the offer.
    std::promise<void> offered;
    std::thread offering;
    store.update([&](std::optional<RestoreCandidates> document) {
        offering = std::thread([&] {
            store.offer({draft(1)}, now());
            offered.set_value();
        });
        offered.get_future().wait_for(std::chrono::milliseconds(300));
        return document ? document->applying({{{"main", 0, 0, 0}, mail(30)}}, listed.slots) : std::nullopt;
    });
    offering.join();

    const std::optional<RestoreCandidates> result = stored();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->slots.size(), 2u);
    EXPECT_EQ(result->slots[0], group({{"Notes", mail(30), std::nullopt, std::nullopt}, candidate("Notes", now())}));
    EXPECT_EQ(result->slots[1].bundleIDs, std::vector<std::string>{"org.example.Mail"});
}

}  // namespace
}  // namespace pivora
