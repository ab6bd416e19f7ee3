// Masking cost per log line with 0, 64 and 4096 registered titles: the indexed masking, and
// the plain loop over every title as the baseline of the same run ("ratio" = plain / indexed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "log/log_redactor.h"

namespace pivora {
namespace {

// Titles and lines shaped like the ones the program logs: file names, mail folders, web
// pages, some Japanese, with " — " inside many titles; lines of 60 to 200 bytes.
struct Workload {
    explicit Workload(std::size_t titleCount) {
        std::mt19937 random(4096);
        const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
        const std::vector<std::string> names = {"Report",  "Inbox",        "Budget", "Notes",    "設計書",
                                                "Invoice", "Release plan", "README", "main.cpp", "会議メモ"};
        const std::vector<std::string> apps = {"Editor", "Mail", "Browser", "Terminal", "Files", "エディタ"};
        std::vector<std::string> pool;
        for (std::size_t i = 0; i < std::max<std::size_t>(titleCount, 64); ++i) {
            std::string title = pick(names) + " " + std::to_string(random() % 10000);
            if (random() % 3 != 0) title += " — " + pick(apps);
            if (random() % 5 == 0) title = "\"" + title + "\" (" + std::to_string(random() % 99) + ")";
            pool.push_back(title);
        }
        for (std::size_t i = 0; i < titleCount; ++i) redactor.remember(pool[i]);
        const std::vector<std::string> shapes = {
            "SWITCH #%n slot=topLeft \"%t\" CG#%n pid=%n (0,25 960x1055)",
            "FOCUS: %a — %t",
            "DRAG REGISTER: title=\"%t\" AX resolve=ok CG#%n",
            "PLACEMENT \"%t\" CG#%n → (960,25 960x1055) verified",
            "  RESULT #%n raised \"%t\" front=%n",
            "REGISTER %a — %t via hotkey into bottomRight",
        };
        for (int i = 0; i < 512; ++i) {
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
};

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

void maskLines(benchmark::State& state, bool byReference) {
    const Workload work(static_cast<std::size_t>(state.range(0)));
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
}

void sanitizeIndexed(benchmark::State& state) { maskLines(state, false); }
void sanitizeReference(benchmark::State& state) { maskLines(state, true); }

BENCHMARK(sanitizeIndexed)->Arg(0)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(sanitizeReference)->Arg(0)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();
