// The defaults file: where it lives, typed reads, atomic rewrites, and what happens to a
// file that cannot be read.
#include "desktop/linux/json_file_defaults.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scoped_environment.h"
#include "support/temp_config.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

TEST(JsonFileDefaultsPathTest, FollowsXdgConfigHomeAndIgnoresARelativeOne) {
    const ScopedEnvironment home("HOME", "/home/tester");
    {
        const ScopedEnvironment config("XDG_CONFIG_HOME", "/tmp/cfg");
        EXPECT_EQ(JsonFileDefaults::defaultPath(), "/tmp/cfg/ostrel/defaults.json");
    }
    for (const std::optional<std::string>& ignored :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/cfg")}) {
        SCOPED_TRACE(ignored.value_or("(unset)"));
        const ScopedEnvironment config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(JsonFileDefaults::defaultPath(), "/home/tester/.config/ostrel/defaults.json");
    }
}

class JsonFileDefaultsTest : public ::testing::Test {
protected:
    JsonFileDefaults open() { return JsonFileDefaults(config.defaultsFile(), config.log()); }
    nlohmann::json stored() const { return nlohmann::json::parse(readFile(config.defaultsFile())); }

    TempConfig config;
};

TEST_F(JsonFileDefaultsTest, AMissingFileStartsEmptyAndIsNotCreatedByReading) {
    const JsonFileDefaults defaults = open();
    EXPECT_FALSE(defaults.contains("mouseMode"));
    EXPECT_FALSE(std::filesystem::exists(config.defaultsFile().parent_path()));
    EXPECT_TRUE(config.messages().empty());
}

TEST_F(JsonFileDefaultsTest, AValueOfAnotherTypeReadsAsMissing) {
    config.writeDefaults(R"({"bool": true, "int": 7, "fraction": 2.5, "huge": 18446744073709551615,
        "text": "x", "list": ["a", "b"], "mixedList": ["a", 1], "map": {"k": "v"}, "mixedMap": {"k": 1},
        "null": null})");
    const JsonFileDefaults d = open();
    EXPECT_EQ(d.getBool("bool"), true);
    EXPECT_EQ(d.getBool("int"), std::nullopt);
    EXPECT_EQ(d.getInteger("int"), 7);
    EXPECT_EQ(d.getInteger("fraction"), std::nullopt);
    EXPECT_EQ(d.getInteger("huge"), std::nullopt);
    EXPECT_EQ(d.getInteger("bool"), std::nullopt);
    EXPECT_EQ(d.getString("text"), "x");
    EXPECT_EQ(d.getString("int"), std::nullopt);
    EXPECT_EQ(d.getString("null"), std::nullopt);
    EXPECT_EQ(d.getStringList("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.getStringList("mixedList"), std::nullopt);
    EXPECT_EQ(d.getStringList("text"), std::nullopt);
    EXPECT_EQ(d.getStringMap("map"), (std::map<std::string, std::string>{{"k", "v"}}));
    EXPECT_EQ(d.getStringMap("mixedMap"), std::nullopt);
    EXPECT_EQ(d.getStringMap("list"), std::nullopt);
    EXPECT_TRUE(d.contains("null"));
    EXPECT_FALSE(d.contains("absent"));
}

TEST_F(JsonFileDefaultsTest, EveryKindOfValueIsInTheFileWhenTheSetterReturns) {
    {
        JsonFileDefaults d = open();
        EXPECT_TRUE(d.setBool("bool", true));
        EXPECT_TRUE(d.setInteger("int", -42));
        EXPECT_TRUE(d.setString("text", "左右"));
        EXPECT_TRUE(d.setStringList("list", {"b", "a"}));
        EXPECT_TRUE(d.setStringMap("map", {{"k", "v"}}));
        EXPECT_TRUE(d.setString("gone", "x"));
        EXPECT_TRUE(d.remove("gone"));
        EXPECT_TRUE(d.remove("never there"));
        EXPECT_TRUE(d.setString("int", "replaced by text"));
    }
    EXPECT_EQ(stored(), nlohmann::json::parse(R"({"bool": true, "int": "replaced by text", "text": "左右",
        "list": ["b", "a"], "map": {"k": "v"}})"));
    const JsonFileDefaults reopened = open();
    EXPECT_EQ(reopened.getStringList("list"), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(reopened.contains("gone"));
}

TEST_F(JsonFileDefaultsTest, ARenameMovesAValueOfAnyTypeAsItIs) {
    config.writeDefaults(R"({"edited": {"version": 1, "slots": []}, "aside": "replaced"})");
    {
        JsonFileDefaults d = open();
        EXPECT_TRUE(d.rename("edited", "aside"));
        EXPECT_TRUE(d.rename("never there", "edited"));
    }
    EXPECT_EQ(stored(), nlohmann::json::parse(R"({"aside": {"version": 1, "slots": []}})"));
}

TEST_F(JsonFileDefaultsTest, RewritesLeaveOnlyThePrivateFileInAPrivateFolder) {
    JsonFileDefaults d = open();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(d.setInteger("count", i));
    const std::filesystem::path folder = config.defaultsFile().parent_path();
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"defaults.json"});
    EXPECT_EQ(fileMode(config.defaultsFile()), 0600u);
    EXPECT_EQ(fileMode(folder), 0700u);
    EXPECT_EQ(fileMode(folder.parent_path()), 0700u);
}

TEST_F(JsonFileDefaultsTest, ALinkedFileStaysALinkAndItsTargetIsRewritten) {
    const std::filesystem::path dotfiles = config.folder() / "dotfiles";
    std::filesystem::create_directories(dotfiles);
    std::ofstream(dotfiles / "ostrel.json") << R"({"mouseMode": "option"})";
    std::filesystem::create_directories(config.defaultsFile().parent_path());
    std::filesystem::create_symlink("../../dotfiles/ostrel.json", config.defaultsFile());

    JsonFileDefaults d = open();
    EXPECT_EQ(d.getString("mouseMode"), "option");
    EXPECT_TRUE(d.setString("mouseMode", "off"));
    EXPECT_TRUE(std::filesystem::is_symlink(config.defaultsFile()));
    EXPECT_EQ(nlohmann::json::parse(readFile(dotfiles / "ostrel.json"))["mouseMode"], "off");
    EXPECT_EQ(fileNames(dotfiles), std::vector<std::string>{"ostrel.json"});
}

TEST_F(JsonFileDefaultsTest, TextThatIsNotUtf8IsStoredWithReplacementCharacters) {
    JsonFileDefaults d = open();
    EXPECT_TRUE(d.setString("bad",
                            "a\xFF"
                            "b"));
    EXPECT_TRUE(d.setString("good", "kept"));
    EXPECT_EQ(stored()["bad"],
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(stored()["good"], "kept");
}

TEST_F(JsonFileDefaultsTest, ConcurrentWritersLoseNoValue) {
    JsonFileDefaults d = open();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&d, t] {
            for (int i = 0; i < 10; ++i) d.setInteger("writer" + std::to_string(t) + "." + std::to_string(i), i);
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(stored().size(), 40u);
}

TEST_F(JsonFileDefaultsTest, AFailedSaveIsReportedAndTheValueHoldsForThisRun) {
    // A file where the folder should be: the folder cannot be created.
    std::filesystem::create_directories(config.defaultsFile().parent_path().parent_path());
    std::ofstream(config.defaultsFile().parent_path()) << "in the way";
    JsonFileDefaults d = open();
    EXPECT_FALSE(d.setString("mouseMode", "option"));
    EXPECT_EQ(d.getString("mouseMode"), "option");
    const std::vector<std::string> lines = config.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("DEFAULTS: could not save " + config.defaultsFile().string())) << lines[0];
}

// A full or read-only disk fails every change: the log says so once, and once more when a
// write gets through again.
TEST_F(JsonFileDefaultsTest, ARepeatedFailedSaveIsReportedOnceUntilASaveSucceeds) {
    const std::filesystem::path folder = config.defaultsFile().parent_path();
    std::filesystem::create_directories(folder.parent_path());
    const auto block = [&folder] { std::ofstream(folder) << "in the way"; };
    block();
    JsonFileDefaults d = open();
    const std::string failed = "DEFAULTS: could not save " + config.defaultsFile().string();
    const std::string savedAgain = "DEFAULTS: saved " + config.defaultsFile().string() + " again";

    for (int i = 0; i < 3; ++i) EXPECT_FALSE(d.setInteger("attempt", i));
    EXPECT_FALSE(d.remove("attempt"));
    std::filesystem::remove(folder);
    EXPECT_TRUE(d.setString("mouseMode", "option"));
    EXPECT_TRUE(d.setString("mouseMode", "off"));
    EXPECT_EQ(stored()["mouseMode"], "off");
    std::filesystem::remove_all(folder);
    block();
    EXPECT_FALSE(d.setString("mouseMode", "option"));
    EXPECT_FALSE(d.setString("mouseMode", "off"));

    const std::vector<std::string> lines = config.messages();
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with(failed + " (")) << lines[0];
    EXPECT_EQ(lines[1], savedAgain);
    EXPECT_TRUE(lines[2].starts_with(failed + " (")) << lines[2];
}

// The names an unreadable file is moved aside to: defaults.json.corrupt-<UTC>[-n].
std::vector<std::string> asideNames(const std::filesystem::path& folder) {
    static const std::regex pattern(R"(defaults\.json\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<std::string> names;
    for (const std::string& name : fileNames(folder)) {
        if (std::regex_match(name, pattern)) names.push_back(name);
    }
    return names;
}

TEST_F(JsonFileDefaultsTest, AnUnreadableFileIsMovedAsideWithOneLogLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"not JSON", R"({"mouseMode": "option")", "not JSON at byte"},
        {"empty file", "", "not JSON at byte"},
        {"top level is a list", R"(["mouseMode"])", "top level is not an object"},
        {"top level is text", R"("mouseMode")", "top level is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig fresh;
        fresh.writeDefaults(c.text);
        JsonFileDefaults d(fresh.defaultsFile(), fresh.log());
        EXPECT_FALSE(d.contains("mouseMode"));

        const std::filesystem::path folder = fresh.defaultsFile().parent_path();
        const std::vector<std::string> aside = asideNames(folder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(folder / aside[0]), c.text);
        EXPECT_FALSE(std::filesystem::exists(fresh.defaultsFile()));
        const std::vector<std::string> lines = fresh.messages();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("DEFAULTS: " + fresh.defaultsFile().string() + " unreadable (" + c.reason))
            << lines[0];
        EXPECT_TRUE(lines[0].ends_with("; moved aside to " + (folder / aside[0]).string() + ", starting from defaults"))
            << lines[0];

        // The program goes on with a new file beside the copy.
        EXPECT_TRUE(d.setString("mouseMode", "off"));
        EXPECT_EQ(asideNames(folder), aside);
        EXPECT_EQ(JsonFileDefaults(fresh.defaultsFile(), fresh.log()).getString("mouseMode"), "off");
    }
}

// Every name an unreadable file could get during the next few seconds.
std::vector<std::filesystem::path> asideCandidates(const std::filesystem::path& file, int perSecond) {
    std::vector<std::filesystem::path> names;
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second < now + 3; ++second) {
        std::tm utc{};
        ::gmtime_r(&second, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
        const std::string stem = file.string() + ".corrupt-" + stamp;
        names.emplace_back(stem);
        for (int n = 2; n <= perSecond; ++n) names.emplace_back(stem + "-" + std::to_string(n));
    }
    return names;
}

TEST_F(JsonFileDefaultsTest, AnEarlierCopySetAsideInTheSameSecondIsNotReplaced) {
    config.writeDefaults("{broken");
    for (const auto& name : asideCandidates(config.defaultsFile(), 1)) std::ofstream(name) << "earlier copy";
    const JsonFileDefaults d = open();
    const std::filesystem::path folder = config.defaultsFile().parent_path();
    std::size_t earlier = 0;
    std::size_t moved = 0;
    for (const std::string& name : asideNames(folder)) {
        const std::string text = readFile(folder / name);
        earlier += text == "earlier copy";
        moved += text == "{broken";
    }
    EXPECT_EQ(earlier, 3u);
    EXPECT_EQ(moved, 1u);
}

TEST_F(JsonFileDefaultsTest, AnUnreadableFileThatCannotBeMovedIsNeverOverwritten) {
    config.writeDefaults("{broken");
    // Every name it could be moved to is taken.
    for (const auto& name : asideCandidates(config.defaultsFile(), 100)) std::ofstream(name) << "taken";
    JsonFileDefaults d = open();
    EXPECT_FALSE(d.setString("mouseMode", "option"));
    EXPECT_EQ(d.getString("mouseMode"), "option");
    EXPECT_EQ(readFile(config.defaultsFile()), "{broken");
    const std::vector<std::string> lines = config.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("could not be moved aside (File exists); left in place, changes will not be saved"))
        << lines[0];
}

TEST_F(JsonFileDefaultsTest, AHandEditWhileRunningIsReadAgainBeforeTheNextChange) {
    config.writeDefaults(R"({"mouseMode": "leftButton", "dragKey": "command"})");
    JsonFileDefaults d = open();
    int notified = 0;
    d.setChangedElsewhereHandler([&] { ++notified; });
    EXPECT_TRUE(d.setString("registrations", "[]"));
    EXPECT_EQ(notified, 0);
    // An editor that writes a new file, and one that writes in place.
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "new file" : "in place");
        const std::string edited =
            R"({"mouseMode": "off", "registrations": "[]", "edited": )" + std::string(replace ? "1" : "2") + "}";
        if (replace) std::filesystem::remove(config.defaultsFile());
        config.writeDefaults(edited);
        EXPECT_TRUE(d.setString("registrations", "[1]"));
        EXPECT_EQ(stored()["mouseMode"], "off");
        EXPECT_EQ(stored()["registrations"], "[1]");
        EXPECT_FALSE(stored().contains("dragKey"));
        EXPECT_EQ(d.getString("mouseMode"), "off");
        const std::vector<std::string> lines = config.messages();
        ASSERT_EQ(lines.size(), replace ? 1u : 2u);
        EXPECT_EQ(lines.back(), "DEFAULTS: " + config.defaultsFile().string() + " changed on disk; read again");
    }
    EXPECT_EQ(notified, 2);
    // Its own writes are no edit.
    EXPECT_TRUE(d.remove("edited"));
    EXPECT_EQ(notified, 2);
}

// A setter compares with what the file holds, not with the values in memory: an older copy
// put in place is written over, and a value the file holds already is not written again.
TEST_F(JsonFileDefaultsTest, AValueIsComparedWithWhatTheFileHoldsNow) {
    JsonFileDefaults d = open();
    EXPECT_TRUE(d.setString("registrations", "[1]"));
    const std::string older = readFile(config.defaultsFile());
    EXPECT_TRUE(d.setString("registrations", "[1,2]"));
    const auto written = std::filesystem::last_write_time(config.defaultsFile());

    EXPECT_TRUE(d.setString("registrations", "[1,2]"));
    EXPECT_EQ(std::filesystem::last_write_time(config.defaultsFile()), written) << "an unchanged value was written";

    config.writeDefaults(older);
    EXPECT_TRUE(d.setString("registrations", "[1,2]"));
    EXPECT_EQ(stored()["registrations"], "[1,2]");
    // A file removed is written anew, whatever the value.
    std::filesystem::remove(config.defaultsFile());
    EXPECT_TRUE(d.setString("registrations", "[1,2]"));
    EXPECT_EQ(stored()["registrations"], "[1,2]");
}

TEST_F(JsonFileDefaultsTest, AFileDamagedWhileRunningIsSetAsideAndTheValuesInUseAreKept) {
    JsonFileDefaults d = open();
    EXPECT_TRUE(d.setString("mouseMode", "option"));
    config.writeDefaults(R"({"mouseMode": "off",)");
    EXPECT_TRUE(d.setString("dragKey", "command"));

    const std::filesystem::path folder = config.defaultsFile().parent_path();
    const std::vector<std::string> aside = asideNames(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(folder / aside[0]), R"({"mouseMode": "off",)");
    EXPECT_EQ(stored()["mouseMode"], "option");
    EXPECT_EQ(stored()["dragKey"], "command");
    const std::vector<std::string> lines = config.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("; moved aside to " + (folder / aside[0]).string() + ", keeping the values in use"))
        << lines[0];
}

// Set aside by a change that changes nothing, the file is written anew all the same: the
// next start would otherwise begin from nothing.
TEST_F(JsonFileDefaultsTest, AFileDamagedWhileRunningIsWrittenAnewByAChangeThatChangesNothing) {
    JsonFileDefaults d = open();
    EXPECT_TRUE(d.setString("mouseMode", "option"));
    config.writeDefaults(R"({"mouseMode": "off",)");
    EXPECT_TRUE(d.remove("neverSet"));
    EXPECT_EQ(asideNames(config.defaultsFile().parent_path()).size(), 1u);
    EXPECT_EQ(stored()["mouseMode"], "option");
}

// A path that cannot even be looked at (a folder that links to itself): the program goes on
// with its values and says so.
TEST_F(JsonFileDefaultsTest, AFileThatCannotBeLookedAtLeavesTheValuesInUse) {
    const std::filesystem::path loop = config.folder() / "loop";
    std::filesystem::create_directory_symlink(loop, loop);
    JsonFileDefaults d(loop / "defaults.json", config.log());
    EXPECT_FALSE(d.setString("mouseMode", "option"));
    EXPECT_EQ(d.getString("mouseMode"), "option");
    const std::vector<std::string> lines = config.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("left in place, changes will not be saved")) << lines[0];
}

// A linked file that turns unreadable while running can neither be read nor copied aside:
// said once, not again at every change.
TEST_F(JsonFileDefaultsTest, ALinkedFileThatTurnsUnreadableIsReportedOnce) {
    if (::geteuid() == 0) GTEST_SKIP() << "every file is readable to root";
    const std::filesystem::path target = config.folder() / "ostrel.json";
    std::ofstream(target) << "{}";
    std::filesystem::create_directories(config.defaultsFile().parent_path());
    std::filesystem::create_symlink(target, config.defaultsFile());
    JsonFileDefaults d = open();
    std::ofstream(target) << R"({"edited": true})";
    std::filesystem::permissions(target, std::filesystem::perms::none);
    EXPECT_FALSE(d.setString("mouseMode", "option"));
    EXPECT_FALSE(d.setString("dragKey", "command"));
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(config.messages().size(), 1u);
}

TEST_F(JsonFileDefaultsTest, ADamagedLinkedFileStaysALinkAndACopyOfItsTextIsSetAside) {
    const std::filesystem::path dotfiles = config.folder() / "dotfiles";
    std::filesystem::create_directories(dotfiles);
    std::ofstream(dotfiles / "ostrel.json") << R"({"mouseMode": "option",})";
    const std::filesystem::path folder = config.defaultsFile().parent_path();
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink("../../dotfiles/ostrel.json", config.defaultsFile());

    JsonFileDefaults d = open();
    EXPECT_FALSE(d.contains("mouseMode"));
    const std::vector<std::string> aside = asideNames(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_FALSE(std::filesystem::is_symlink(folder / aside[0]));
    EXPECT_EQ(readFile(folder / aside[0]), R"({"mouseMode": "option",})");
    const std::vector<std::string> lines = config.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("; copied aside to " + (folder / aside[0]).string() + ", starting from defaults"))
        << lines[0];

    EXPECT_TRUE(d.setString("mouseMode", "off"));
    EXPECT_TRUE(std::filesystem::is_symlink(config.defaultsFile()));
    EXPECT_EQ(nlohmann::json::parse(readFile(dotfiles / "ostrel.json"))["mouseMode"], "off");
    EXPECT_EQ(fileNames(dotfiles), std::vector<std::string>{"ostrel.json"});
}

}  // namespace
}  // namespace pivora
