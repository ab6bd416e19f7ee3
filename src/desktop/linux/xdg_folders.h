// The user's folders as the XDG Base Directory rules name them.
#pragma once

#include <filesystem>

namespace pivora {

// $HOME, else the passwd entry's home, else "/" (a user without any home).
std::filesystem::path homeFolder();

// The folder an XDG variable names ("XDG_CONFIG_HOME"), or the home folder joined with
// `fallback` (".config") when it is unset, empty or relative: the rules ignore a relative value.
std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& fallback);

// The program's state folder, which holds its log: $XDG_STATE_HOME/ostrel, else
// ~/.local/state/ostrel.
std::filesystem::path stateFolder();

// Creates `folder` and missing parents with mode 0700; whether it is a folder afterwards.
bool prepareFolder(const std::filesystem::path& folder);

}  // namespace pivora
