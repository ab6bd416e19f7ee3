// The status item: our icon in the system tray with a menu that is rebuilt every time it
// opens, from rows made at that moment, so that each line shows the state of then. With no
// tray running it says so once in the log and shows the icon as soon as a tray appears; the
// shortcuts work meanwhile. Main thread, with a QApplication.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/status_menu.h"
#include "app/tray_redraw.h"

namespace pivora {

class LoginItem;
class Log;

class StatusItem {
public:
    // The menu's rows as it opens; `diagnostics`: a diagnostics key is down at that moment.
    using Rows = std::function<std::vector<MenuRow>(bool diagnostics)>;
    using TrayAvailable = std::function<bool()>;
    using DiagnosticsKeyHeld = std::function<bool()>;

    // How often a missing tray is looked for again.
    static constexpr int trayCheckMs = 1000;

    // Alt or Shift, read from the display server as the menu opens, since the tray host, not
    // we, received the click. Shift is there because openbox, xfwm4, icewm and KWin take
    // Alt with a click on any window, the tray's too, for moving it: the click never comes.
    static bool queryDiagnosticsKeyHeld();

    StatusItem(const QIcon& icon, LoginItem& loginItem, Log& log, Rows rows,
               TrayAvailable trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable,
               DiagnosticsKeyHeld diagnosticsKeyHeld = &StatusItem::queryDiagnosticsKeyHeld);
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // The menu; it is built afresh whenever it is about to show.
    QMenu& menu() { return menu_; }
    // Whether the icon is in the tray.
    bool iconShown() const { return tray_.isVisible(); }
    void setIcon(const QIcon& icon) { tray_.setIcon(icon); }

    // Turns start at login on when it is off and off otherwise; an alert tells of a failure.
    void toggleLoginItem();

private:
    void rebuild();
    void fill(QMenu& menu, const std::vector<MenuRow>& rows);
    void showWhenTrayAvailable();

    LoginItem& loginItem_;
    Log& log_;
    const Rows rows_;
    const TrayAvailable trayAvailable_;
    const DiagnosticsKeyHeld diagnosticsKeyHeld_;
    QMenu menu_;  // before the icon, which refers to it
    // The nested menus of the last opening; a menu does not own the submenus it shows.
    std::vector<std::unique_ptr<QMenu>> submenus_;
    QSystemTrayIcon tray_;
    // The icon drawn again after its host showed it, for compositors that miss the first drawing.
    TrayRedraw trayRedraw_{[this] { tray_.setIcon(tray_.icon()); }};
    QTimer trayCheck_;
};

}  // namespace pivora
