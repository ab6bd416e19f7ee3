// The footer's status line.
#include "settings-window/settings_status.h"

namespace pivora {

std::string settingsStatus(bool trusted, bool mouseActive) {
    return std::string("アクセシビリティ: ") + (trusted ? "許可済み" : "未許可") +
           " ・ マウス操作: " + (mouseActive ? "有効" : "停止中");
}

}  // namespace pivora
