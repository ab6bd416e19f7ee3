// The shortcut section's texts, notice and grids.
#include "settings-window/shortcut_section.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings-window/disclosure_section.h"
#include "settings-window/edited_display.h"
#include "settings-window/section_text.h"
#include "settings-window/shortcut_grid.h"
#include "settings-window/shortcut_rows.h"
#include "settings-window/ui_state.h"
#include "settings/settings_store.h"

namespace pivora {
namespace {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

ShortcutSection::ShortcutSection(Services services)
    : services_(std::move(services)),
      targetLabel_(caption({})),
      shownLabel_(new QLabel),
      keyboardNotice_(new QWidget),
      keyboardTargetButton_(new QPushButton(QString::fromUtf8("表示中のモニターをキーボード操作対象にする"))),
      grids_(new QGridLayout),
      disclosure_(new DisclosureSection(QString::fromUtf8("キーボードショートカット"), expandedKey,
                                        services_.settings.defaults(), content())) {
    setObjectName("hotkeysSection");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(disclosure_);
    targetLabel_->setObjectName("keyboardTargetLabel");
    targetLabel_->setWordWrap(false);
    disclosure_->addToHeader(targetLabel_);

    connect(keyboardTargetButton_, &QPushButton::clicked, this, [this] {
        services_.settings.chooseKeyboardTarget(
            editedDisplay(services_.settings, services_.ui.monitors(), services_.displays).id);
    });
    connect(&services_.ui, &UIState::monitorsChanged, this, [this] { refresh(); });
    connect(&services_.ui, &UIState::recordingChanged, this, [this] { refresh(); });
    connect(&services_.ui, &UIState::settingsChanged, this, [this] { refresh(); });
    connect(&services_.ui, &UIState::hotKeyRefusalsChanged, this, [this] { refresh(); });
    refresh();
}

QWidget* ShortcutSection::content() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    shownLabel_->setObjectName("shownLayoutLabel");
    layout->addWidget(shownLabel_);
    layout->addWidget(
        caption(QString::fromUtf8("キーは枠番号ごとに全レイアウト・モニターで共通です。表示されない枠の設定も"
                                  "保持します。同じキーを設定すると以前の割り当てが解除されます。")));

    keyboardNotice_->setObjectName("keyboardNotice");
    auto* notice = new QVBoxLayout(keyboardNotice_);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(8);
    notice->addWidget(caption(QString::fromUtf8(
        "キーボード操作対象は別のモニターです。表示中の枠を操作するには、下のボタンで対象を選んでください。")));
    keyboardTargetButton_->setObjectName("keyboardTargetButton");
    notice->addWidget(keyboardTargetButton_, 0, Qt::AlignLeft);
    layout->addWidget(keyboardNotice_);

    // The longest list, never shown but keeping its height, under the edited layout's.
    const LayoutPreset longest = LayoutPreset::grid2x2;
    auto* reserve = new ShortcutGrid(shortcutRows(longest, services_.settings, std::nullopt), longest, true, {});
    reserve->setObjectName("reservedShortcutGrid");
    QSizePolicy policy = reserve->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    reserve->setSizePolicy(policy);
    reserve->hide();
    grids_->setContentsMargins(0, 0, 0, 0);
    grids_->addWidget(reserve, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    layout->addLayout(grids_);
    return content;
}

void ShortcutSection::refresh() {
    const SettingsStore& settings = services_.settings;
    const EditedDisplay edited = editedDisplay(settings, services_.ui.monitors(), services_.displays);
    const std::optional<MonitorInfo> target = settings.keyboardTarget(services_.ui.monitors());

    targetLabel_->setVisible(target.has_value());
    if (target) {
        targetLabel_->setText(QString::fromStdString("操作対象：" + target->name + "（") +
                              text(settings.layout(*target).title()) + QString::fromUtf8("）"));
    }
    shownLabel_->setText(QString::fromUtf8("表示中：") + text(edited.layout.title()) +
                         QString::fromUtf8("（%1枠）").arg(edited.layout.cellCount()));
    keyboardNotice_->setVisible(!target || target->id != edited.id);
    keyboardTargetButton_->setEnabled(!edited.preview);

    const std::vector<ShortcutRow> rows =
        shortcutRows(edited.layout, settings, services_.ui.recording(), services_.ui.hotKeyRefusals());
    if (grid_ && grid_->preset() == edited.layout) {
        grid_->showRows(rows);
        return;
    }
    if (grid_) {
        grids_->removeWidget(grid_);
        grid_->hide();
        grid_->deleteLater();
    }
    grid_ = new ShortcutGrid(rows, edited.layout, false, services_.actions);
    grids_->addWidget(grid_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    // At once, as the view's sections: the reserved grid keeps the height meanwhile, but not the width.
    grid_->show();
}

}  // namespace pivora
