// The desktop's reasons in words.
#include "settings/hot_key_refusal.h"

namespace pivora {

// Maps each registration result to a short phrase; notAvailable breaks out to the final return,
// which also catches a value outside the enumerators, so control never runs off the end.
std::string hotKeyRefusalReason(HotKeyResult result) {
    switch (result) {
        case HotKeyResult::registered: return "";
        case HotKeyResult::heldByAnotherClient: return "held by another client";
        case HotKeyResult::sameAsAnother: return "same keys as another shortcut";
        case HotKeyResult::keyNotInTable: return "key not in table";
        case HotKeyResult::notAvailable: break;
    }
    return "not available";
}

}  // namespace pivora
