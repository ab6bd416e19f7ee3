// Masking cost per log line with 0, 64 and 4096 registered titles: the indexed masking, and
// the plain loop over every title as the baseline of the same run ("ratio" = plain / indexed).
// Beside the speed, the memory the redactor holds for its titles: the heap bytes that
// remembering them took, per byte of the titles themselves ("bytes_per_title_byte"; the
// titles' own copies count as 1). Realistic titles, and two hostile registers of 4096 long
// titles: distinct ones, and ones that differ only in their last bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "log/log_redactor.h"

namespace pivora {
namespace {

enum class Titles {
    realistic,  // file names, mail folders, web pages, some Japanese, " — " inside many
    long_,      // 4 KiB each, distinct from the start: a client renaming its window
    shared,     // 4 KiB each, equal but for the last few bytes
};

constexpr std::size_t longTitleBytes = 4096;

// The heap bytes in use, small blocks and mapped ones alike.
std::size_t heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::vector<std::string> titlePool(Titles kind, std::size_t count, std::mt19937& random) {
    const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    const std::vector<std::string> names = {"Report",  "Inbox",        "Budget", "Notes",    "設計書",
                                            "Invoice", "Release plan", "README", "main.cpp", "会議メモ"};
    const std::vector<std::string> apps = {"Editor", "Mail", "Browser", "Terminal", "Files", "エディタ"};
    std::vector<std::string> pool;
    if (kind == Titles::realistic) {
        for (std::size_t i = 0; i < std::max<std::size_t>(count, 64); ++i) {
            std::string title = pick(names) + " " + std::to_string(random() % 10000);
            if (random() % 3 != 0) title += " — " + pick(apps);
            if (random() % 5 == 0) title = "\"" + title + "\" (" + std::to_string(random() % 99) + ")";
            pool.push_back(title);
        }
        return pool;
    }
    std::string stem;
    while (stem.size() < longTitleBytes) stem += pick(names) + " " + std::to_string(random() % 10000) + " ";
    for (std::size_t i = 0; i < count; ++i) {
        std::string title;
        if (kind == Titles::shared) {
            title = stem.substr(0, longTitleBytes - 12) + " — " + std::to_string(100000 + i);
        } else {
            title = std::to_string(i) + " — ";
            while (title.size() < longTitleBytes) title += pick(names) + " " + std::to_string(random() % 10000) + " ";
            title.resize(longTitleBytes);
        }
        pool.push_back(title);
    }
    return pool;
}

// Titles and lines shaped like the ones the program logs; lines of 60 to 200 bytes around
// the titles. The redactor's heap bytes are measured around remembering the titles.
struct Workload {
    Workload(Titles kind, std::size_t titleCount) {
        std::mt19937 random(4096);
        const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
        const std::vector<std::string> apps = {"Editor", "Mail", "Browser", "Terminal", "Files", "エディタ"};
        const std::vector<std::string> pool = titlePool(kind, titleCount, random);
        std::vector<std::string> distinct;
        std::unordered_set<std::string> seen;
        for (std::size_t i = 0; i < titleCount; ++i)
            if (seen.insert(pool[i]).second) distinct.push_back(pool[i]);
        seen.clear();

        const std::size_t before = heapBytesInUse();
        for (const std::string& title : distinct) redactor.remember(title);
        heldBytes = heapBytesInUse() - before;
        for (const std::string& title : distinct) titleBytes += title.size();

        const std::vector<std::string> shapes = {
            "SWITCH #%n slot=topLeft \"%t\" CG#%n pid=%n (0,25 960x1055)",
            "FOCUS: %a — %t",
            "DRAG REGISTER: title=\"%t\" AX resolve=ok CG#%n",
            "PLACEMENT \"%t\" CG#%n → (960,25 960x1055) verified",
            "  RESULT #%n raised \"%t\" front=%n",
            "REGISTER %a — %t via hotkey into bottomRight",
        };
        for (int i = 0; i < (kind == Titles::realistic ? 512 : 128); ++i) {
            std::string line;
            const std::string shape = pick(shapes);
            for (const char* c = shape.c_str(); *c != '\0'; ++c) {
                if (c[0] == '%' && c[1] == 't') line += pool[random() % pool.size()];
                else if (c[0] == '%' && c[1] == 'a') line += pick(apps);
                else if (c[0] == '%' && c[1] == 'n') line += std::to_string(random() % 100000);
                else line += *c;
                if (c[0] == '%') ++c;
            }
            lines.push_back(line);
        }
    }

    LogRedactor redactor;
    std::vector<std::string> lines;
    std::size_t heldBytes = 0;
    std::size_t titleBytes = 0;
};

// Built once per shape and size: Google Benchmark calls a benchmark function several times.
const Workload& workload(Titles kind, std::size_t titleCount) {
    static std::map<std::pair<Titles, std::size_t>, std::unique_ptr<Workload>> built;
    auto& slot = built[{kind, titleCount}];
    if (!slot) slot = std::make_unique<Workload>(kind, titleCount);
    return *slot;
}

double microsPerLine(const Workload& work, const std::function<std::string(std::string_view)>& mask) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t done = 0;
    while (Clock::now() - start < std::chrono::milliseconds(200))
        for (const std::string& line : work.lines) {
            benchmark::DoNotOptimize(mask(line));
            ++done;
        }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / static_cast<double>(done);
}

void maskLines(benchmark::State& state, Titles kind, bool byReference) {
    const Workload& work = workload(kind, static_cast<std::size_t>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& line = work.lines[next++ % work.lines.size()];
        benchmark::DoNotOptimize(byReference ? work.redactor.sanitizeByReference(line) : work.redactor.sanitize(line));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    if (byReference) return;
    const double fast = microsPerLine(work, [&](std::string_view line) { return work.redactor.sanitize(line); });
    const double plain =
        microsPerLine(work, [&](std::string_view line) { return work.redactor.sanitizeByReference(line); });
    state.counters["us_per_line"] = fast;
    state.counters["reference_us_per_line"] = plain;
    state.counters["ratio"] = plain / fast;
    if (work.titleBytes == 0) return;
    state.counters["title_bytes"] = static_cast<double>(work.titleBytes);
    state.counters["bytes_per_title_byte"] = static_cast<double>(work.heldBytes) / static_cast<double>(work.titleBytes);
}

void sanitizeIndexed(benchmark::State& state) { maskLines(state, Titles::realistic, false); }
void sanitizeReference(benchmark::State& state) { maskLines(state, Titles::realistic, true); }
void sanitizeIndexedLongTitles(benchmark::State& state) { maskLines(state, Titles::long_, false); }
void sanitizeIndexedSharedLongPrefix(benchmark::State& state) { maskLines(state, Titles::shared, false); }

BENCHMARK(sanitizeIndexed)->Arg(0)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(sanitizeReference)->Arg(0)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(sanitizeIndexedLongTitles)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(sanitizeIndexedSharedLongPrefix)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();
