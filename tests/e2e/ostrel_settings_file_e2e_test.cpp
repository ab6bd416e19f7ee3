// The defaults file with the real program: edited by hand while it runs, an older copy put in
// its place, linked from a dotfiles folder with a typo in it, written at a quit that follows a
// change at once, and on a disk that is full for a while.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrel_fixture.h"
#include "support/eventually.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

using SettingsFileE2ETest = OstrelE2ETest;

std::size_t savedWindowCount(const SavedRegistrations& saved) {
    std::size_t count = 0;
    for (const SavedSlot& slot : saved.slots) count += slot.windows.size();
    return count;
}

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

// An editor reloading an old buffer, or a dotfiles checkout: the registrations in memory
// used to be compared with themselves, so the file kept the old copy and the next start
// restored one window fewer.
TEST_F(SettingsFileE2ETest, AnOlderCopyRenamedOverTheFileWhileRunningIsWrittenOver) {
    Child ostrel = launch();
    openAndRegister("Alpha 100 100 400 300 title Alpha", Side::left, 1);
    ASSERT_TRUE(eventuallySaved([](const SavedRegistrations& saved) { return savedWindowCount(saved) == 1; }));
    const std::string older = readFile(defaultsFile());
    openAndRegister("Beta 100 100 400 300 title Beta", Side::left, 2);
    ASSERT_TRUE(eventuallySaved([](const SavedRegistrations& saved) { return savedWindowCount(saved) == 2; }));

    const Path copy = defaultsFile().string() + ".old";
    std::ofstream(copy) << older;
    std::filesystem::rename(copy, defaultsFile());
    // The quit's save has nothing new to save, but finds the file older than what it saves.
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));
    EXPECT_TRUE(eventuallySaved([](const SavedRegistrations& saved) { return savedWindowCount(saved) == 2; }))
        << readFile(defaultsFile());

    launch();
    EXPECT_TRUE(eventuallyLogged("RESTORE: 2 restored, 0 kept for later, 0 dropped")) << readFile(logFile());
}

// A copy from before any candidates has no "restoreCandidates" at all: it used to be taken as
// the user's removal of them, and the next save left them out of the file.
TEST_F(SettingsFileE2ETest, AnOlderCopyFromBeforeTheCandidatesKeepsThem) {
    Child ostrel = launch();
    openAndRegister("First 100 100 400 300 title First", Side::left, 1);
    ASSERT_TRUE(eventuallySaved([](const SavedRegistrations& saved) { return savedWindowCount(saved) == 1; }));
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));
    const std::string older = readFile(defaultsFile());
    ASSERT_FALSE(nlohmann::json::parse(older).contains("restoreCandidates"));

    command("close First");
    ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("RESTORE CANDIDATES: 1 kept for "));
    const Path copy = defaultsFile().string() + ".old";
    std::ofstream(copy) << older;
    std::filesystem::rename(copy, defaultsFile());
    openAndRegister("Second 100 100 400 300 title Second", Side::left, 1);

    EXPECT_TRUE(eventuallyLogged("RESTORE CANDIDATES: the settings file holds an older copy of them — written back"));
    EXPECT_TRUE(eventually([&] {
        const nlohmann::json defaults = nlohmann::json::parse(readFile(defaultsFile()), nullptr, false);
        return defaults.is_object() && defaults.contains("restoreCandidates");
    })) << readFile(defaultsFile());
}

// The save waits a second after a change; a quit within it used to drop that save.
TEST_F(SettingsFileE2ETest, ARegistrationRightBeforeAQuitIsSaved) {
    Child ostrel = launch();
    const Element window = openAndRegister("Last 100 100 400 300 title Last", Side::left, 1);
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 1 && windowNumbers(saved.slots[0]) == std::vector<std::uint32_t>{window.window};
    })) << readFile(defaultsFile());
}

// A full disk used to keep the registrations unsaved until the next change or the quit: a
// kill in between lost them. A small tmpfs holds the settings folder (needs the right to
// mount).
TEST_F(SettingsFileE2ETest, ASaveThatFailedOnAFullDiskIsWrittenOnceTheDiskHasRoom) {
    const Path folder = defaultsFile().parent_path();
    const std::string settings = readFile(defaultsFile());
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        Path folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};
    std::ofstream(defaultsFile()) << settings;
    Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED"));
    // Fills what is left: any write of the file fails from here on.
    const Path filler = folder / "filler";
    {
        std::ofstream fill(filler, std::ios::binary);
        const std::vector<char> block(4096, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
        }
    }
    const Element window = openAndRegister("Full 100 100 400 300 title Full", Side::left, 1);
    ASSERT_TRUE(eventuallyLogged("SAVE: registrations could not be written")) << readFile(logFile());

    std::filesystem::remove(filler);
    // Nothing else happens: no change, no quit.
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 1 && windowNumbers(saved.slots[0]) == std::vector<std::uint32_t>{window.window};
    })) << readFile(defaultsFile());
    EXPECT_TRUE(eventuallyLogged("SAVE: registrations written again"));
    const std::vector<std::string> lines = messages();
    EXPECT_EQ(std::ranges::count_if(
                  lines,
                  [](const std::string& line) { return line.starts_with("SAVE: registrations could not be written"); }),
              1);
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));
}

}  // namespace
}  // namespace pivora
