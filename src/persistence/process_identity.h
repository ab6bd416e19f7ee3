// How a saved bundle identifier names the application of a process.
#pragma once

#include <string>
#include <string_view>

namespace pivora {

// The program a process runs, by its absolute path. Older records name the class of one of
// the process's windows instead, which its other windows need not share.
inline bool isExecutableIdentity(std::string_view bundleID) { return bundleID.starts_with('/'); }

// Whether a saved bundle identifier lets the process with the live one be the saved process:
// the same program, or a window class saved before, which speaks neither for nor against it
// (the process start decides).
inline bool bundleAllows(const std::string& saved, const std::string& live) {
    return saved == live || !isExecutableIdentity(saved);
}

// Whether two program paths may name one program that moved between runs: an AppImage
// mounted at another /tmp/.mount_XXXX, another snap revision (/snap/NAME/REV/...), an
// interpreter a version on (python3.11, python3.12). Their file names are the same once the
// version at their end (digits and dots) is left out, and that leaves a name. Only a window
// of the lost one's class, which the user confirms, goes by it.
bool sameProgramMoved(std::string_view saved, std::string_view live);

}  // namespace pivora
