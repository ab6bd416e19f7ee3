// The user's folders: the program's state folder under the XDG rules, and making it private.
#include "desktop/linux/xdg_folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

// Checks which folder stateFolder picks from XDG_STATE_HOME and HOME, and that prepareFolder
// creates it for the owner alone. The path tests set both variables, so the environment of the
// machine running them does not decide the result.
TEST(XdgFolders, KeepsTheFolderInTheXdgStateHome) {
    struct Case {
        const char* name;
        std::optional<std::string> stateHome;
        std::optional<std::string> home;
        std::string folder;
    } const cases[] = {
        {"state home set", "/var/state", "/home/u", "/var/state/ostrel"},
        {"state home unset", std::nullopt, "/home/u", "/home/u/.local/state/ostrel"},
        {"state home relative is ignored", "state", "/home/u", "/home/u/.local/state/ostrel"},
        {"state home empty is ignored", "", "/home/u", "/home/u/.local/state/ostrel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment stateHome("XDG_STATE_HOME", c.stateHome);
        const ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(stateFolder(), c.folder);
    }
}

TEST(XdgFolders, WithoutHomeVariableUsesTheUsersHomeFolder) {
    const ScopedEnvironment stateHome("XDG_STATE_HOME", std::nullopt);
    const ScopedEnvironment home("HOME", std::nullopt);
    // The real home folder differs between machines, so only the last path component and
    // absoluteness are checked.
    const std::filesystem::path folder = stateFolder();
    EXPECT_EQ(folder.filename(), "ostrel");
    EXPECT_TRUE(folder.is_absolute()) << folder;
}

TEST(XdgFolders, PreparesThePrivateFolderWithItsParents) {
    TempFolder temp;
    // Neither "state" nor "ostrel" has been created yet, so one call must make both levels.
    const std::filesystem::path folder = temp.path() / "state" / "ostrel";
    EXPECT_TRUE(prepareFolder(folder));
    EXPECT_TRUE(prepareFolder(folder));  // already there
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A regular file cannot be a parent folder, so this path must fail.
    writeFile(temp.path() / "file", "x");
    EXPECT_FALSE(prepareFolder(temp.path() / "file" / "ostrel"));
}

}  // namespace
}  // namespace pivora
