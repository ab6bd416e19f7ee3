// The settings window's observable state.
#include "settings-window/ui_state.h"

#include <utility>

namespace pivora {

UIState::UIState(bool trusted, QObject* parent) : QObject(parent), trusted_(trusted) {}

void UIState::setSnapshot(SlotSnapshot value) { assign(snapshot_, std::move(value), &UIState::snapshotChanged); }

void UIState::setDropHover(std::optional<SlotID> value) { assign(dropHover_, value, &UIState::dropHoverChanged); }

void UIState::setRowDragSource(std::optional<SlotKey> value) {
    assign(rowDragSource_, std::move(value), &UIState::rowDragSourceChanged);
}

void UIState::setRecording(std::optional<HotKeyAction> value) { assign(recording_, value, &UIState::recordingChanged); }

void UIState::setTrusted(bool value) { assign(trusted_, value, &UIState::trustedChanged); }

void UIState::setTapRunning(bool value) { assign(tapRunning_, value, &UIState::tapRunningChanged); }

void UIState::setWindowManager(std::optional<WindowManagerFacts> value) {
    assign(windowManager_, std::move(value), &UIState::windowManagerChanged);
}

void UIState::setMonitors(std::vector<MonitorInfo> value) {
    assign(monitors_, std::move(value), &UIState::monitorsChanged);
}

void UIState::setTemporaryMainID(std::optional<std::string> value) {
    assign(temporaryMainID_, std::move(value), &UIState::temporaryMainIDChanged);
}

void UIState::setOpenDragID(std::optional<std::uint32_t> value) {
    assign(openDragID_, value, &UIState::openDragIDChanged);
}

void UIState::setOpenWindows(std::vector<OpenWindow> value) {
    assign(openWindows_, std::move(value), &UIState::openWindowsChanged);
}

void UIState::setHotKeyRefusals(std::map<HotKeyAction, HotKeyResult> value) {
    assign(hotKeyRefusals_, std::move(value), &UIState::hotKeyRefusalsChanged);
}

}  // namespace pivora
