// The state produced outside the settings window that its views show (the engine's
// snapshot, the displays, the open windows, the permission and event-tap status), and the
// markers of a drag under way inside the window. One per process; main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "desktop/hot_keys.h"
#include "desktop/window_manager.h"
#include "display/monitor_info.h"
#include "display/slot_id.h"
#include "display/slot_key.h"
#include "engine/slot_snapshot.h"
#include "input/open_window.h"
#include "settings/hot_key_action.h"

namespace pivora {

// Each setter stores the value and then, when it differs from the old one, emits the
// field's signal, so that a view reading the field from its slot sees the new value.
class UIState final : public QObject {
    Q_OBJECT

public:
    // `trusted`: whether the desktop grants window access now.
    explicit UIState(bool trusted, QObject* parent = nullptr);

    // What the engine published last; empty until its first snapshot.
    const SlotSnapshot& snapshot() const { return snapshot_; }
    void setSnapshot(SlotSnapshot value);

    // The settings display's slot under a window dragged from another application. The drop
    // overlay is highlighted through the window's controller, so no view reads this.
    const std::optional<SlotID>& dropHover() const { return dropHover_; }
    void setDropHover(std::optional<SlotID> value);

    // The slot of a registered row being dragged inside the window.
    const std::optional<SlotKey>& rowDragSource() const { return rowDragSource_; }
    void setRowDragSource(std::optional<SlotKey> value);

    // The action whose shortcut is being recorded.
    const std::optional<HotKeyAction>& recording() const { return recording_; }
    void setRecording(std::optional<HotKeyAction> value);

    bool trusted() const { return trusted_; }
    void setTrusted(bool value);

    bool tapRunning() const { return tapRunning_; }
    void setTapRunning(bool value);

    // The running window manager; none while none runs.
    const std::optional<WindowManagerFacts>& windowManager() const { return windowManager_; }
    void setWindowManager(std::optional<WindowManagerFacts> value);

    // The connected displays in the system's screen order.
    const std::vector<MonitorInfo>& monitors() const { return monitors_; }
    void setMonitors(std::vector<MonitorInfo> value);

    // The main display while it stands in because no connected display is switched on.
    const std::optional<std::string>& temporaryMainID() const { return temporaryMainID_; }
    void setTemporaryMainID(std::optional<std::string> value);

    // The window number of an open-window entry being dragged inside the window.
    const std::optional<std::uint32_t>& openDragID() const { return openDragID_; }
    void setOpenDragID(std::optional<std::uint32_t> value);

    // The open windows of other applications that may still be registered, as the last scan
    // found them.
    const std::vector<OpenWindow>& openWindows() const { return openWindows_; }
    void setOpenWindows(std::vector<OpenWindow> value);

    // The shortcuts the desktop refused at the last registration, or took away since, with
    // its reason.
    const std::map<HotKeyAction, HotKeyResult>& hotKeyRefusals() const { return hotKeyRefusals_; }
    void setHotKeyRefusals(std::map<HotKeyAction, HotKeyResult> value);

    // The settings store changed a stored value; the views that show settings draw again.
    void noteSettingsChanged() { Q_EMIT settingsChanged(); }

Q_SIGNALS:
    void snapshotChanged();
    void dropHoverChanged();
    void rowDragSourceChanged();
    void recordingChanged();
    void trustedChanged();
    void tapRunningChanged();
    void windowManagerChanged();
    void monitorsChanged();
    void temporaryMainIDChanged();
    void openDragIDChanged();
    void openWindowsChanged();
    void hotKeyRefusalsChanged();
    void settingsChanged();

private:
    template <class T>
    void assign(T& field, T value, void (UIState::*changed)()) {
        if (field == value) return;
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }

    SlotSnapshot snapshot_;
    std::optional<SlotID> dropHover_;
    std::optional<SlotKey> rowDragSource_;
    std::optional<HotKeyAction> recording_;
    bool trusted_;
    bool tapRunning_ = false;
    std::optional<WindowManagerFacts> windowManager_;
    std::vector<MonitorInfo> monitors_;
    std::optional<std::string> temporaryMainID_;
    std::optional<std::uint32_t> openDragID_;
    std::vector<OpenWindow> openWindows_;
    std::map<HotKeyAction, HotKeyResult> hotKeyRefusals_;
};

}  // namespace pivora
