// Ctrl+W, the desktop's usual key for closing a window, for each of our windows.
#pragma once

class QWidget;

namespace pivora {

// Ctrl+W closes `window` while it is the active window.
void closeOnCtrlW(QWidget& window);

}  // namespace pivora
