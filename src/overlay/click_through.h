// What every panel drawn over other windows shares: the window flags that keep it out of
// the window manager's and the pointer's way, and the cuts that hide and show it while it
// stays mapped.
#pragma once

#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "engine/decorative_panels.h"

namespace pivora {

// Override-redirect (bypassing the window manager), above everything, never focused and
// never hit by the pointer. Qt's xcb backend adds the stays-on-top hint to every tool tip and
// recreates the native window at its first show when the hint was missing, which would leave
// QWidget::winId() naming a destroyed window; asking for it up front avoids that.
inline constexpr Qt::WindowFlags clickThroughFlags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                     Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                                     Qt::X11BypassWindowManagerHint;

// Mapping a large translucent window again costs the X server milliseconds, and other
// clients' requests wait behind it: a panel stays mapped and is cut to nothing instead. An
// empty region would mean no cut at all to Qt, so the cut lies just outside the window.
inline void cutToNothing(QWidget& panel) { panel.setMask(QRegion(-1, -1, 1, 1)); }

// Shows all of a panel that was cut, as a cut to the whole window rather than no cut: once
// a window's shape is removed Mutter goes on drawing it through the last shape it had, so
// after cutToNothing it would stay invisible there. Follows the window's size only when
// called again.
inline void cutToWhole(QWidget& panel) { panel.setMask(QRegion(panel.rect())); }

// Shows the panel on top and registers its native window, as it is now, as one of ours
// that the window lists leave out.
inline void showAsDecorativePanel(QWidget& panel) {
    panel.show();
    panel.raise();
    const QWindow* window = panel.windowHandle();
    DecorativePanels::registerPanel(window->flags().testFlag(Qt::WindowTransparentForInput),
                                    static_cast<std::int64_t>(window->winId()));
}

}  // namespace pivora
