// Why a registered window was left out of a save.
#pragma once

#include <string>

namespace pivora {

struct NotSaved {
    std::string detail;   // English, for the log
    std::string message;  // Japanese, shown with the registration

    friend bool operator==(const NotSaved&, const NotSaved&) = default;
};

}  // namespace pivora
