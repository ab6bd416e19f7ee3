// What the event tap forwards to the drag registrar: a left-button press, a drag step, the
// release, or a modifier change while the button is down. `cancel` comes from the shell
// (a wheel switch began, the settings window closed), never from the tap.
#pragma once

namespace pivora {

enum class MouseKind { down, dragged, up, cancel, flags };

}  // namespace pivora
