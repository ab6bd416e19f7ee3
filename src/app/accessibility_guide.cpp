// The guide's checks.
#include "app/accessibility_guide.h"

#include <utility>

#include "desktop/defaults.h"

namespace pivora {

AccessibilityGuide::AccessibilityGuide(Defaults& defaults, std::function<bool()> check)
    : defaults_(defaults), check_(std::move(check)) {}

void AccessibilityGuide::refresh() {
    trusted_ = check_();
    // Without access the message stays as it was, so the answer confirm() gave survives the
    // window's periodic checks.
    if (!trusted_) return;
    message_ = "ウインドウマネージャーを確認しました。";
    if (onGranted) onGranted();
}

void AccessibilityGuide::confirm() {
    refresh();
    if (!trusted_) message_ = "まだウインドウマネージャーが見つかりません。起動しているか確認してください。";
}

bool AccessibilityGuide::shouldShowAtLaunch() {
    refresh();
    // A launch with access returns before the flag is stored, so a later launch without access can
    // still show the guide.
    if (trusted_ || defaults_.getBool(shownKey).value_or(false)) return false;
    defaults_.setBool(shownKey, true);
    return true;
}

}  // namespace pivora
