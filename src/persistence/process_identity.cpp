// Telling a program that moved between runs from another program.
#include "persistence/process_identity.h"

namespace pivora {

namespace {

// The file name of an absolute path without the version at its end: "python" for
// /usr/bin/python3.12; empty when nothing else is left.
std::string_view unversionedName(std::string_view path) {
    std::string_view name = path.substr(path.rfind('/') + 1);
    const std::size_t end = name.find_last_not_of("0123456789.");
    return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

}  // namespace

bool sameProgramMoved(std::string_view saved, std::string_view live) {
    if (!isExecutableIdentity(saved) || !isExecutableIdentity(live)) return false;
    const std::string_view name = unversionedName(saved);
    return !name.empty() && name == unversionedName(live);
}

}  // namespace pivora
