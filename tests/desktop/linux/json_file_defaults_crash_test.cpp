// A save killed at any moment leaves the defaults file whole: a program saving in a loop is
// killed again and again, and each time the file holds one document it wrote, the last one
// it finished or the one it was writing.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "counted_document.h"
#include "defaults_saver.h"
#include "support/eventually.h"
#include "support/spawned_program.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

constexpr int kills = 80;                            // each at a moment up to 30 ms into the saving
constexpr auto patience = std::chrono::seconds(10);  // a bound for a loaded machine

// The counts the saver printed, in order: each one before it began saving it.
std::vector<std::int64_t> countsPrinted(const std::filesystem::path& output) {
    std::vector<std::int64_t> counts;
    for (const std::string& line : linesOf(readFile(output))) counts.push_back(std::stoll(line));
    return counts;
}

TEST(JsonFileDefaultsCrashTest, ASaveKilledAtAnyMomentLeavesOneWholeDocument) {
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "ostrel" / "defaults.json";
    const std::filesystem::path output = folder.path() / "saver.out";
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);

    std::optional<std::int64_t> stored;  // none before the first save
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        SpawnedProgram saver;
        ASSERT_EQ(spawnProgram(PIVORA_DEFAULTS_SAVER_PATH, {{"PIVORA_SAVER_FILE", file.string()}}, output, saver), 0);
        // Killed once it is saving, at a moment somewhere in the next few saves.
        ASSERT_TRUE(eventually([&] { return !readFile(output).empty(); }, patience, std::chrono::microseconds(100)));
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(saver.pid, SIGKILL);
        const std::optional<int> status = waitForExit(saver, patience);
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << "the saver ended by itself: " << readFile(output);

        const std::vector<std::int64_t> printed = countsPrinted(output);
        // It went on from the document the previous one left, so it could read it whole.
        ASSERT_EQ(printed.front(), stored ? *stored + 1 : 0);
        if (!std::filesystem::exists(file)) {
            // Absent only while the very first save had not finished.
            ASSERT_FALSE(stored);
            ASSERT_EQ(printed.back(), 0);
            continue;
        }
        const nlohmann::json values = nlohmann::json::parse(readFile(file), nullptr, false);
        ASSERT_TRUE(values.is_object()) << "the file is not whole";
        ASSERT_TRUE(values.contains(saverKey) && values.at(saverKey).is_string());
        stored = countOf(values.at(saverKey).get<std::string>(), saverCopies);
        ASSERT_TRUE(stored) << "the document is torn or mixed";
        // The last save it began, or the one before, which had finished.
        EXPECT_GE(*stored, printed.back() - 1);
        EXPECT_LE(*stored, printed.back());
    }
}

}  // namespace
}  // namespace pivora
