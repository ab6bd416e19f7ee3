// A start time is read once for the life of its process and read again once it has exited.
#include "desktop/linux/start_time_cache.h"

#include <gtest/gtest.h>

#include <map>

#include "held_child.h"

namespace pivora {
namespace {

// Gives each read a new value, so a repeated answer shows that nothing was read.
struct CountingReader {
    std::map<std::int32_t, int> reads;
    StartTimeCache::Reader reader() {
        return [this](std::int32_t pid) -> std::optional<double> { return 1000.0 * pid + ++reads[pid]; };
    }
};

TEST(StartTimeCache, ReadsALiveProcessOnce) {
    CountingReader counting;
    StartTimeCache cache(counting.reader());
    HeldChild child = HeldChild::spawn();
    const auto first = cache.startTime(child.pid);
    EXPECT_EQ(cache.startTime(child.pid), first);
    EXPECT_EQ(counting.reads[child.pid], 1);
    child.end();
}

// Once its process has exited, a pid may name another process: the time is read again.
TEST(StartTimeCache, ReadsAgainOnceTheProcessHasExited) {
    for (const bool reaped : {false, true}) {
        SCOPED_TRACE(reaped ? "reaped" : "unreaped");
        CountingReader counting;
        StartTimeCache cache(counting.reader());
        HeldChild child = HeldChild::spawn();
        const auto before = cache.startTime(child.pid);
        if (reaped) {
            child.end();
        } else {
            child.exitUnreaped();
        }
        EXPECT_NE(cache.startTime(child.pid), before);
        EXPECT_EQ(counting.reads[child.pid], 2);
        if (!reaped) waitpid(child.pid, nullptr, 0);
    }
}

TEST(StartTimeCache, KeepsNoUnknownTimeAndNoPidWithoutAProcess) {
    int reads = 0;
    StartTimeCache unknown([&](std::int32_t) -> std::optional<double> {
        ++reads;
        return std::nullopt;
    });
    HeldChild child = HeldChild::spawn();
    EXPECT_EQ(unknown.startTime(child.pid), std::nullopt);
    EXPECT_EQ(unknown.startTime(child.pid), std::nullopt);
    EXPECT_EQ(reads, 2);
    child.end();

    CountingReader counting;
    StartTimeCache cache(counting.reader());
    for (const std::int32_t pid : {child.pid, 0, -3}) {
        cache.startTime(pid);
        cache.startTime(pid);
        EXPECT_EQ(counting.reads[pid], 2) << pid;
    }
}

TEST(StartTimeCache, ReadsProcessesBeyondItsCapacityEveryTimeUntilAPlaceFrees) {
    CountingReader counting;
    StartTimeCache cache(counting.reader(), 1);
    HeldChild kept = HeldChild::spawn();
    HeldChild beyond = HeldChild::spawn();
    cache.startTime(kept.pid);
    cache.startTime(beyond.pid);
    cache.startTime(beyond.pid);
    EXPECT_EQ(counting.reads[beyond.pid], 2);

    kept.end();
    cache.startTime(beyond.pid);
    cache.startTime(beyond.pid);
    EXPECT_EQ(counting.reads[beyond.pid], 3);
    beyond.end();
}

}  // namespace
}  // namespace pivora
