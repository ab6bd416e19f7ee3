// The user's home and XDG base folders.
#include "desktop/linux/xdg_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app_info.h"

namespace pivora {

// Finds the user's folders from the environment, with fixed fallbacks, and creates them on
// request. stateFolder() builds on xdgBaseFolder(), which turns to homeFolder() when its variable
// is of no use.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0')
        return found->pw_dir;
    return "/";
}

std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& fallback) {
    const char* value = std::getenv(variable);
    // An empty value starts with '\0', so this one test turns down empty and relative values.
    return value != nullptr && *value == '/' ? std::filesystem::path(value) : homeFolder() / fallback;
}

std::filesystem::path stateFolder() {
    return xdgBaseFolder("XDG_STATE_HOME", std::filesystem::path(".local") / "state") / AppInfo::executable;
}

bool prepareFolder(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        // Grows part by part: "/a/b" tries "/", "/a", then "/a/b", since mkdir creates one level
        // only.
        partial /= part;
        ::mkdir(partial.c_str(), 0700);  // an existing part answers EEXIST; the test below decides
    }
    struct stat info {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace pivora
