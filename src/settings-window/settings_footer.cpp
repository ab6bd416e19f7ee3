// The footer row.
#include "settings-window/settings_footer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "settings-window/section_text.h"
#include "settings-window/settings_status.h"
#include "settings-window/ui_state.h"

namespace pivora {

// Lays out the reset button and the status text in one row, pushed to opposite ends by a stretch.
// The button calls the reset closure it was given, and both UI state signals lead to one refresh
// that rebuilds the whole status text.
SettingsFooter::SettingsFooter(UIState& ui, SettingsActions actions)
    : ui_(ui), reset_(new QPushButton(QString::fromUtf8("初期値に戻す"))), status_(caption({})) {
    setObjectName("statusRow");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    reset_->setObjectName("resetHotkeysButton");
    connect(reset_, &QPushButton::clicked, this, [reset = std::move(actions.resetHotkeys)] { reset(); });
    layout->addWidget(reset_);
    layout->addStretch();
    status_->setObjectName("statusLabel");
    // A caption wraps by default; the status stays on one line.
    status_->setWordWrap(false);
    layout->addWidget(status_);
    connect(&ui_, &UIState::trustedChanged, this, [this] { refresh(); });
    connect(&ui_, &UIState::tapRunningChanged, this, [this] { refresh(); });
    // Fills the label, which starts empty, before either signal has fired.
    refresh();
}

void SettingsFooter::refresh() {
    status_->setText(QString::fromStdString(settingsStatus(ui_.trusted(), ui_.tapRunning())));
}

}  // namespace pivora
