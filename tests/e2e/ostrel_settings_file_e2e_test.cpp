// The defaults file with the real program: edited by hand while it runs, and linked from a
// dotfiles folder with a typo in it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "ostrel_fixture.h"
#include "support/eventually.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

using SettingsFileE2ETest = OstrelE2ETest;

// A hand edit used to be undone by the next save, which wrote the file from memory.
TEST_F(SettingsFileE2ETest, AHandEditWhileRunningSurvivesTheNextSave) {
    Child ostrel = launch();
    ASSERT_TRUE(alive(ostrel));
    // Once the start's own writes are done: an edit in the very moment of a write is lost
    // to it, as with any program that writes its file.
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED"));
    // and the file has rested a second, as a person's edit comes.
    const auto rested = [&] {
        const auto written = std::filesystem::last_write_time(defaultsFile());
        return std::filesystem::file_time_type::clock::now() - written > std::chrono::seconds(1);
    };
    ASSERT_TRUE(pivora::eventually(rested, std::chrono::seconds(10)));
    nlohmann::json edited = nlohmann::json::parse(readFile(defaultsFile()));
    edited["mouseMode"] = "off";
    // Saved as editors save, whole: a file read half written is unreadable.
    const Path saving = defaultsFile().string() + ".saving";
    std::ofstream(saving) << edited.dump(2);
    std::filesystem::rename(saving, defaultsFile());

    const Element window = openAndRegister("Edited 100 100 400 300 title Edited", Side::left, 1);
    const auto saved = eventuallySaved([&](const SavedRegistrations& registrations) {
        return !registrations.slots.empty() &&
               windowNumbers(registrations.slots[0]) == std::vector<std::uint32_t>{window.window};
    });
    ASSERT_TRUE(saved) << readFile(defaultsFile());
    EXPECT_EQ(nlohmann::json::parse(readFile(defaultsFile()))["mouseMode"], "off");
    EXPECT_TRUE(eventuallyLogged("DEFAULTS: " + defaultsFile().string() + " changed on disk; read again"));
    EXPECT_TRUE(alive(ostrel));
}

// A typo in a linked file used to rename the link aside and put a plain file in its place.
TEST_F(SettingsFileE2ETest, ALinkedFileWithATypoStaysALinkAndItsTextIsKept) {
    const Path dotfiles = configHome() / "dotfiles";
    std::filesystem::create_directories(dotfiles);
    const std::string damaged = readFile(defaultsFile()) + ",";
    std::ofstream(dotfiles / "ostrel.json") << damaged;
    std::filesystem::remove(defaultsFile());
    std::filesystem::create_symlink("../dotfiles/ostrel.json", defaultsFile());

    Child ostrel = launch();
    EXPECT_TRUE(eventuallyLogged("DEFAULTS: " + defaultsFile().string() + " unreadable ("));
    std::size_t copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(defaultsFile().parent_path())) {
        if (!entry.path().filename().string().starts_with("defaults.json.corrupt-")) continue;
        ++copies;
        EXPECT_FALSE(entry.is_symlink());
        EXPECT_EQ(readFile(entry.path()), damaged);
    }
    EXPECT_EQ(copies, 1u);
    // The program's first saves go through the link.
    EXPECT_TRUE(eventually([&] {
        return nlohmann::json::parse(readFile(dotfiles / "ostrel.json"), nullptr, false).is_object();
    })) << readFile(dotfiles / "ostrel.json");
    EXPECT_TRUE(std::filesystem::is_symlink(defaultsFile()));
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora
