// The operation section's pickers.
#include "settings-window/operation_section.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "input/window_manager_move_key.h"
#include "settings-window/disclosure_section.h"
#include "settings-window/operation_options.h"
#include "settings-window/pop_up_picker.h"
#include "settings-window/section_text.h"
#include "settings-window/ui_state.h"
#include "settings/settings_store.h"

namespace pivora {
namespace {

constexpr int pickerWidth = 280;

QComboBox* picker(const char* name) {
    auto* combo = new PopUpPicker;
    combo->setObjectName(name);
    combo->setFixedWidth(pickerWidth);
    return combo;
}

// Updates the entries in place, so that a refresh from the picker's own choice keeps it.
template <typename Value>
void showOptions(QComboBox& combo, const std::vector<PickerOption<Value>>& options, const Value& selected) {
    const QSignalBlocker quiet(combo);
    if (combo.count() != static_cast<int>(options.size())) {
        combo.clear();
        for (std::size_t i = 0; i < options.size(); ++i) combo.addItem({});
    }
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    for (std::size_t i = 0; i < options.size(); ++i) {
        const int row = static_cast<int>(i);
        combo.setItemText(row, QString::fromStdString(options[i].text));
        if (model) model->item(row)->setEnabled(options[i].enabled);
    }
    combo.setCurrentIndex(optionIndex(options, selected));
}

// An unregister key of mask 0 is no unregister key.
std::optional<DragRegisterKey> shownUnregisterKey(const SettingsStore& settings) {
    const std::optional<DragRegisterKey> key = settings.dragUnregisterKey();
    return key && key->mask() != 0 ? key : std::nullopt;
}

const char* const helpText =
    "ボタンを押したままホイールを回します（上 = 前 / 下 = 次）。枠切替はポインタがある枠を前／次へ、"
    "操作対象モニター切替はキーボード操作対象モニター（ONのモニターを順に）を前／次へ切り替えます。"
    "枠切替と操作対象モニター切替に同じ操作は選べません。ウインドウをタイトルバーでドラッグしながらドラッグ登録キーを"
    "押し、押したまま離すと、離した枠へ登録します。登録キーを選ばなければ Ctrl + Super です。KDE（KWin）・GNOME"
    "（Mutter）・Xfce・IceWM では先に押しておいてもドラッグの途中で押しても構いません。Openbox（LXDE・LXQt）では"
    "ドラッグを始めてから押します。キーを押さない移動や、ウインドウマネージャー自身の移動（Alt・Super を押しながらの"
    "ドラッグ）は登録しません。ドラッグ解除キーを設定すると、そのキーを押しながら登録済みのウインドウをドラッグして、"
    "そのウインドウの登録だけを解除できます（ウインドウは閉じません）。登録キーと解除キーに同じ組み合わせは選べません。"
    "解除キーが Ctrl + Super なら、登録キーは Alt + Super です。";

}  // namespace

OperationSection::OperationSection(UIState& ui, SettingsStore& settings)
    : ui_(ui),
      settings_(settings),
      slotSwitch_(picker("slotSwitchPicker")),
      displaySwitch_(picker("displaySwitchPicker")),
      dragKey_(picker("dragKeyPicker")),
      dragUnregisterKey_(picker("dragUnregisterKeyPicker")),
      dragKeyNote_(caption({})),
      disclosure_(new DisclosureSection(QString::fromUtf8("操作設定"), expandedKey, settings.defaults(), content())) {
    setObjectName("operationSection");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(disclosure_);

    connect(slotSwitch_, &QComboBox::activated, this, [this](int index) {
        settings_.setMouseMode(slotSwitchOptions(settings_.monitorMode())[static_cast<std::size_t>(index)].value);
        refresh();
    });
    connect(displaySwitch_, &QComboBox::activated, this, [this](int index) {
        settings_.setMonitorMode(displaySwitchOptions(settings_.mouseMode())[static_cast<std::size_t>(index)].value);
        refresh();
    });
    connect(dragKey_, &QComboBox::activated, this, [this](int index) {
        settings_.selectDragKey(dragKeyOptions(shownUnregisterKey(settings_))[static_cast<std::size_t>(index)].value);
        refresh();
    });
    connect(dragUnregisterKey_, &QComboBox::activated, this, [this](int index) {
        settings_.selectDragUnregisterKey(
            dragUnregisterKeyOptions(settings_.dragKey())[static_cast<std::size_t>(index)].value);
        refresh();
    });
    connect(&ui, &UIState::settingsChanged, this, [this] { refresh(); });
    connect(&ui, &UIState::windowManagerChanged, this, [this] { refresh(); });
    refresh();
}

QWidget* OperationSection::content() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(10);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const std::pair<const char*, QComboBox*> rows[] = {
        {"枠切替", slotSwitch_},
        {"操作対象モニター切替", displaySwitch_},
        {"ドラッグ登録キー", dragKey_},
        {"ドラッグ解除キー", dragUnregisterKey_},
    };
    int row = 0;
    for (const auto& [label, combo] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
        grid->addWidget(combo, row, 1);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    dragKeyNote_->setObjectName("dragKeyNote");
    layout->addWidget(dragKeyNote_);
    QLabel* help = caption(QString::fromUtf8(helpText));
    help->setObjectName("operationHelp");
    layout->addWidget(help);
    return content;
}

void OperationSection::refresh() {
    showOptions(*slotSwitch_, slotSwitchOptions(settings_.monitorMode()), settings_.mouseMode());
    showOptions(*displaySwitch_, displaySwitchOptions(settings_.mouseMode()), settings_.monitorMode());
    showOptions(*dragKey_, dragKeyOptions(shownUnregisterKey(settings_)), settings_.dragKey());
    showOptions(*dragUnregisterKey_, dragUnregisterKeyOptions(settings_.dragKey()), shownUnregisterKey(settings_));
    const std::optional<std::string> note = registerKeyMovesNote(settings_.dragKey(), ui_.windowManager());
    dragKeyNote_->setText(note ? QString::fromStdString(*note) : QString());
    dragKeyNote_->setVisible(note.has_value());
}

}  // namespace pivora
