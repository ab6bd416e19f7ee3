// The X11 desktop: one connection, its event thread, and the parts built on them.
#include "desktop/x11/x11_desktop.h"

#include "desktop/linux/boot_time.h"
#include "desktop/linux/steady_clock.h"
#include "desktop/linux/timer_thread.h"
#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/displays/x11_displays.h"
#include "desktop/x11/input/x11_event_tap.h"
#include "desktop/x11/input/x11_hot_keys.h"
#include "desktop/x11/manager/x11_manager_watch.h"
#include "desktop/x11/messaging_timeouts.h"
#include "desktop/x11/own-windows/x11_own_windows.h"
#include "desktop/x11/own-windows/x11_tray_colors.h"
#include "desktop/x11/windows/x11_clients.h"
#include "desktop/x11/windows/x11_mirror.h"
#include "desktop/x11/windows/x11_window_actions.h"
#include "desktop/x11/windows/x11_window_list.h"
#include "desktop/x11/x11_accessibility.h"
#include "desktop/x11/x11_processes.h"
#include "desktop/x11/x11_workspace.h"

namespace pivora {
namespace {

// How long a window manager that took over may take to take the windows back.
constexpr Duration handoverBound = std::chrono::seconds(10);

class ConnectedDesktop final : public X11Desktop {
public:
    ConnectedDesktop(std::unique_ptr<X11Connection> connection, std::unique_ptr<X11HotKeys> hotKeys,
                     const X11Options& options)
        : connection_(std::move(connection)),
          hotKeys_(std::move(hotKeys)),
          bootTime_(options.stateFolder),
          mirror_(*connection_, clock_, options.note),
          clients_(*connection_, mirror_),
          actions_(*connection_, clients_),
          manager_(
              *connection_, [this] { return clients_.manager(); },
              [this](const std::vector<xcb_window_t>& windows) { return clients_.allManagedOrGone(windows); },
              scheduler_, handoverBound),
          windowList_(*connection_, clients_, manager_),
          processes_(clients_, actions_, timeouts_, clock_, bootTime_),
          accessibility_(*connection_, clients_, actions_, processes_, manager_, timeouts_, clock_),
          displays_(*connection_),
          ownWindows_(*connection_, clients_),
          eventTap_(options.displayName),
          trayColors_(*connection_) {
        // After the accessibility's own hook, which tells the withdrawals the handover hid.
        manager_.addSettledHandler([this] { workspace_.windowManagerChanged(); });
        connection_->startEvents();
    }

    // The event thread calls into the parts below: stop it before they go.
    ~ConnectedDesktop() override {
        connection_->stopEvents();
        manager_.stop();
    }

    Accessibility& accessibility() override { return accessibility_; }
    WindowList& windowList() override { return windowList_; }
    Processes& processes() override { return processes_; }
    Displays& displays() override { return displays_; }
    Clock& clock() override { return clock_; }
    Scheduler& scheduler() override { return scheduler_; }
    Workspace& workspace() override { return workspace_; }
    OwnWindows& ownWindows() override { return ownWindows_; }
    EventTap& eventTap() override { return eventTap_; }
    TrayColors& trayColors() override { return trayColors_; }
    HotKeys& hotKeys() override { return *hotKeys_; }
    using Desktop::beginDecision;
    Decision beginDecision(const DecisionSync& ahead) override {
        mirror_.beginDecision(ahead.ticket);
        return Decision([this] { mirror_.endDecision(); });
    }
    DecisionSync anticipateDecision() override { return {mirror_.syncAhead()}; }

private:
    std::unique_ptr<X11Connection> connection_;
    const std::unique_ptr<X11HotKeys> hotKeys_;
    SteadyClock clock_;
    TimerThread scheduler_;
    MessagingTimeouts timeouts_;
    BootTime bootTime_;
    X11Mirror mirror_;
    X11Clients clients_;
    X11WindowActions actions_;
    X11ManagerWatch manager_;
    X11WindowList windowList_;
    X11Processes processes_;
    X11Accessibility accessibility_;
    X11Displays displays_;
    X11OwnWindows ownWindows_;
    X11EventTap eventTap_;  // its own connection and thread, made at start()
    X11Workspace workspace_;
    X11TrayColors trayColors_;
};

}  // namespace

std::unique_ptr<X11Desktop> connectX11Desktop(const X11Options& options, std::string& error) {
    std::unique_ptr<X11Connection> connection = X11Connection::open(options.displayName, error);
    if (!connection) return nullptr;
    std::unique_ptr<X11HotKeys> hotKeys = X11HotKeys::connect(*connection, error);
    if (!hotKeys) return nullptr;
    // Without a window manager yet (early at login) the desktop is not trusted until one
    // runs: the shell waits for it, with its guide.
    return std::make_unique<ConnectedDesktop>(std::move(connection), std::move(hotKeys), options);
}

}  // namespace pivora
