// The defaults file shared by two threads, as the settings store on the main thread and the
// registration store on the worker share it: every value each of them set last is kept, in
// memory and in the file, and neither ever reads a value older than one it saw before.
#include "desktop/linux/json_file_defaults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "counted_document.h"
#include "support/temp_config.h"

namespace pivora {
namespace {

constexpr int saves = 60;
constexpr std::size_t copies = 2000;  // a document of some 8 KiB, like a few saved slots

TEST(JsonFileDefaultsThreadsTest, TwoThreadsWritingAndReadingAtOnceKeepEachLastValue) {
    TempConfig config;
    {
        JsonFileDefaults defaults(config.defaultsFile(), config.log());
        // Each writes its own key, reads it back, and reads the other's, which may only grow.
        std::thread worker([&] {
            std::int64_t seen = -1;
            for (int i = 0; i < saves; ++i) {
                EXPECT_TRUE(defaults.setString("registrations", countedDocument(i, copies)));
                EXPECT_EQ(defaults.getString("registrations"), countedDocument(i, copies));
                const std::int64_t other = defaults.getInteger("mouseMode").value_or(-1);
                EXPECT_GE(other, seen);
                seen = other;
            }
        });
        std::int64_t seen = -1;
        for (int i = 0; i < saves; ++i) {
            EXPECT_TRUE(defaults.setInteger("mouseMode", i));
            EXPECT_EQ(defaults.getInteger("mouseMode"), i);
            const std::optional<std::string> document = defaults.getString("registrations");
            const std::int64_t other = document ? countOf(*document, copies).value_or(-2) : -1;
            EXPECT_GE(other, seen) << "a mixed document or one older than the last seen";
            seen = other;
        }
        worker.join();
        EXPECT_EQ(defaults.getInteger("mouseMode"), saves - 1);
        EXPECT_EQ(defaults.getString("registrations"), countedDocument(saves - 1, copies));
    }
    const JsonFileDefaults reread(config.defaultsFile(), config.log());
    EXPECT_EQ(reread.getInteger("mouseMode"), saves - 1);
    EXPECT_EQ(reread.getString("registrations"), countedDocument(saves - 1, copies));
    EXPECT_TRUE(config.messages().empty());
}

}  // namespace
}  // namespace pivora
