// The status item: our icon in the system tray with a menu that is rebuilt every time it
// opens, so that each line shows the state of that moment. With no tray running it says so
// once in the log and shows the icon as soon as a tray appears; the shortcuts work
// meanwhile. Main thread, with a QApplication.
#pragma once

#include <cstddef>
#include <functional>

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace pivora {

class LoginItem;
class Log;

class StatusItem {
public:
    struct Actions {
        std::function<bool()> trusted;        // window access is granted
        std::function<bool()> anyRegistered;  // some slot holds windows
        // How many restore candidates are stored (0: none), and opening their window.
        std::function<std::size_t()> restoreCandidateCount;
        std::function<void()> openRestoreCandidates;
        std::function<void()> openSettings;
        std::function<void()> realignAll;
        std::function<void()> quit;
    };
    using TrayAvailable = std::function<bool()>;

    // How often a missing tray is looked for again.
    static constexpr int trayCheckMs = 1000;

    StatusItem(const QIcon& icon, LoginItem& loginItem, Log& log, Actions actions,
               TrayAvailable trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable);
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // The menu; it is built afresh whenever it is about to show.
    QMenu& menu() { return menu_; }
    // Whether the icon is in the tray.
    bool iconShown() const { return tray_.isVisible(); }

private:
    void rebuild();
    void toggleLoginItem();
    void showWhenTrayAvailable();

    LoginItem& loginItem_;
    Log& log_;
    const Actions actions_;
    const TrayAvailable trayAvailable_;
    QMenu menu_;  // before the icon, which refers to it
    QSystemTrayIcon tray_;
    QTimer trayCheck_;
};

}  // namespace pivora
