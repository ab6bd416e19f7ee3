// The refusal's text, with the desktop's reason.
#include "settings/hot_key_refusal.h"

namespace pivora {
namespace {

const char* reason(HotKeyResult result) {
    switch (result) {
        case HotKeyResult::registered: return "";
        case HotKeyResult::heldByAnotherClient: return "held by another client";
        case HotKeyResult::sameAsAnother: return "same keys as another shortcut";
        case HotKeyResult::keyNotInTable: return "key not in table";
        case HotKeyResult::notAvailable: break;
    }
    return "not available";
}

}  // namespace

std::string hotKeyRefusalText(HotKeyResult result) {
    if (result == HotKeyResult::registered) return "";
    return std::string("\u274C 登録できません（") + reason(result) + "）";
}

}  // namespace pivora
