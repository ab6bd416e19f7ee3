// The boot time, fixed once per boot in its cache file.
#include "desktop/linux/boot_time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace pivora {
namespace {

class BootTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        ASSERT_TRUE(in >> bootId_);
    }

    void writeCache(const std::string& text) { writeFile(folder_ / "boot-time", text); }
    std::string readCache() { return readFile(folder_ / "boot-time"); }

    const TempFolder temp_;
    const std::filesystem::path folder_ = temp_.path();
    std::string bootId_;
};

TEST_F(BootTimeTest, TheFirstValueOfABootIsWrittenAndReusedExactly) {
    const auto first = BootTime(folder_).seconds();
    ASSERT_TRUE(first);
    EXPECT_EQ(readCache().rfind(bootId_ + " ", 0), 0u);
    EXPECT_EQ(BootTime(folder_).seconds(), first);
}

TEST_F(BootTimeTest, ACacheOfThisBootWinsOverTheClock) {
    writeCache(bootId_ + " 12345.5\n");
    EXPECT_EQ(BootTime(folder_).seconds(), 12345.5);
}

TEST_F(BootTimeTest, AStaleOrBrokenCacheIsReplaced) {
    const std::string stale[] = {"00000000-0000-0000-0000-000000000000 12345.5\n", bootId_ + " twelve\n",
                                 bootId_ + " nan\n", bootId_ + "\n", ""};
    for (const std::string& text : stale) {
        SCOPED_TRACE(text);
        writeCache(text);
        const auto seconds = BootTime(folder_).seconds();
        ASSERT_TRUE(seconds);
        EXPECT_NE(*seconds, 12345.5);
        EXPECT_EQ(readCache().rfind(bootId_ + " ", 0), 0u);
        EXPECT_EQ(BootTime(folder_).seconds(), seconds);
    }
}

TEST_F(BootTimeTest, AMissingStateFolderIsCreated) {
    const auto nested = folder_ / "state" / "ostrel";
    const auto seconds = BootTime(nested).seconds();
    ASSERT_TRUE(seconds);
    EXPECT_TRUE(std::filesystem::exists(nested / "boot-time"));
}

}  // namespace
}  // namespace pivora
