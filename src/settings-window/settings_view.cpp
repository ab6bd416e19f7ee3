// The settings view's sections.
#include "settings-window/settings_view.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "display/display_registry.h"
#include "log/log.h"
#include "settings-window/hidden_slot_list.h"
#include "settings-window/hidden_slots.h"
#include "settings-window/layout_picker.h"
#include "settings-window/monitor_picker.h"
#include "settings-window/open_windows_section.h"
#include "settings-window/operation_section.h"
#include "settings-window/section_text.h"
#include "settings-window/settings_footer.h"
#include "settings-window/shortcut_section.h"
#include "settings-window/slot_area.h"
#include "settings-window/slot_area_layout.h"
#include "settings-window/ui_state.h"
#include "settings/settings_store.h"

namespace pivora {
namespace {

// Stacks the settings sections and keeps the ones that depend on the edited display in a layout of
// their own, so they can be rebuilt while the rest stay. A rebuild empties that layout, reads the
// edited display again and adds the layout picker, the slot area, the hidden slots and the
// unregister row in that order. A snapshot change takes a lighter path that only updates the
// unregister button and the hidden slots. Widgets leaving the view go through the shared drag
// object instead of being deleted here.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

SettingsView::SettingsView(Services services) : services_(std::move(services)), displaySections_(new QVBoxLayout) {
    setObjectName("settingsView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(16);
    layout->addWidget(new MonitorPicker({services_.ui, services_.settings, services_.displays,
                                         [this](Duration delay, std::function<void()> check) {
                                             // Rounded up to whole milliseconds, so a delay of 1.2
                                             // ms asks for 2. With this view as the context, a
                                             // check still pending when the view goes is dropped.
                                             QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(delay),
                                                                this, std::move(check));
                                         },
                                         springLoadHovering_, drags_}));
    displaySections_->setContentsMargins(0, 0, 0, 0);
    displaySections_->setSpacing(16);
    layout->addLayout(displaySections_);
    layout->addWidget(new OpenWindowsSection(sectionServices()));
    layout->addWidget(divider());
    layout->addWidget(new OperationSection(services_.ui, services_.settings));
    layout->addWidget(divider());
    layout->addWidget(new ShortcutSection({services_.ui, services_.settings, services_.displays, services_.actions}));
    layout->addWidget(new SettingsFooter(services_.ui, services_.actions));
    layout->addStretch();

    renderLater_.followDisplaysAndSettings(services_.ui);
    // Registrations can change often, so they do not rebuild the slot area or the layout picker.
    QObject::connect(&services_.ui, &UIState::snapshotChanged, this, [this] {
        refreshUnregisterAll();
        refreshHidden();
    });
    // The first rendering is direct, so the sections exist when the constructor returns.
    render();
}

SlotDropFrame::Services SettingsView::sectionServices() {
    return {services_.ui, services_.displays, services_.log, services_.actions, drags_};
}

SettingsView::Edited SettingsView::edited() const {
    return editedDisplay(services_.settings, services_.ui.monitors(), services_.displays);
}

void SettingsView::render() {
    // The slot area or the hidden slots may hold the row whose drag rests on a chip now.
    while (QLayoutItem* item = displaySections_->takeAt(0)) {
        // Taking an item out of the layout does not remove its widget: the widget is retired here,
        // and the item itself has to be deleted.
        if (QWidget* widget = item->widget()) drags_.retire(widget);
        delete item;
    }
    // These pointers name retired widgets, and the steps below do not set each of them again:
    // without a monitor there is neither a picker nor an unregister row. The slot area needs no
    // reset, as it is always replaced.
    picker_ = nullptr;
    unregisterAll_ = nullptr;
    hidden_ = nullptr;
    // Without this, an unchanged list of targets would make refreshHidden return early and leave
    // the new rendering without its hidden slots.
    hiddenTargets_.clear();
    const Edited current = edited();
    // Kept for later snapshot changes, which check this display's windows without rendering again.
    editedID_ = current.id;
    displaySections_->addWidget(layoutSection(current));
    area_ = new SlotArea(sectionServices(), current.id, current.layout, current.preview);
    displaySections_->addWidget(area_);
    // Needs the slot area already in the layout, since the list is placed relative to it.
    refreshHidden();
    if (current.monitor && !current.preview) displaySections_->addWidget(unregisterAllRow(current));
    showAddedAtOnce();
}

// A layout shows the widgets added to a visible parent only once the event loop is back, and
// lays them out as absent before that: the view would shrink for that moment, and the scroll
// area would scroll up as far as it then could, away from where the user was.
void SettingsView::showAddedAtOnce() {
    for (int i = 0; i < displaySections_->count(); ++i) {
        if (QWidget* widget = displaySections_->itemAt(i)->widget()) widget->show();
    }
}

QWidget* SettingsView::layoutSection(const Edited& edited) {
    if (!edited.monitor) return caption(QString::fromUtf8("モニターを検出できません"));
    auto* section = new QWidget;
    section->setObjectName("layoutSection");
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    std::string header = edited.monitor->name + " のレイアウト";
    if (edited.preview) header += "（OFF：レイアウトは保存のみ。ONにすると適用されます）";
    QLabel* title = caption(QString::fromStdString(header));
    title->setObjectName("layoutHeader");
    layout->addWidget(title);
    // The closure holds its own copy of the monitor, because the edited display is a local of
    // render and gone by the time of a click.
    picker_ = new LayoutPicker(edited.layout,
                               [this, monitor = *edited.monitor](LayoutPreset preset) { pick(preset, monitor); });
    layout->addWidget(picker_);
    return section;
}

void SettingsView::pick(LayoutPreset preset, const MonitorInfo& monitor) {
    // Logged before the store changes, so that "was" names the previous layout.
    services_.log.write("LAYOUT PICKER: click " + std::string(preset.rawValue()) + " (was " +
                        std::string(services_.settings.layout(monitor).rawValue()) + ")");
    services_.settings.setLayout(preset, monitor);
    renderLater_();
}

QWidget* SettingsView::unregisterAllRow(const Edited& edited) {
    auto* row = new QWidget;
    row->setObjectName("unregisterAllRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    unregisterAll_ = new QPushButton(QString::fromUtf8("ⓧ 登録解除"));
    unregisterAll_->setObjectName("unregisterDisplayButton");
    unregisterAll_->setToolTip(QString::fromUtf8(
        "このモニターの枠（非表示の枠を含む）の登録だけを解除します。ウインドウ・設定は変わりません。"));
    QObject::connect(unregisterAll_, &QPushButton::clicked, this,
                     [this, id = edited.id] { services_.actions.unregisterDisplay(id); });
    layout->addWidget(unregisterAll_);
    QLabel* explanation = caption(QString::fromUtf8("このモニターの登録をすべて解除（ウインドウ・設定はそのまま）"));
    explanation->setWordWrap(false);
    layout->addWidget(explanation);
    layout->addStretch();
    // Sets the new button's state at once; the next snapshot change may be long in coming.
    refreshUnregisterAll();
    return row;
}

void SettingsView::refreshHidden() {
    const Edited current = edited();
    const std::vector<SlotKey> hidden = HiddenSlotList::hidden(services_.ui.snapshot(), services_.displays, current);
    std::vector<SlotKey> targets =
        hidden.empty() ? std::vector<SlotKey>{} : HiddenSlotList::targets(hidden, services_.displays, current);
    // An unchanged list keeps its widgets, and with them any row being dragged. It also covers the
    // common case of nothing hidden before or now.
    if (targets == hiddenTargets_) return;
    hiddenTargets_ = std::move(targets);
    if (hidden_) {
        drags_.retire(hidden_);
        hidden_ = nullptr;
    }
    if (hiddenTargets_.empty()) return;
    // Every layout's slot area has the same fixed height, so the tallest leaves no room below
    // the visible one and the list keeps to its least maximum.
    const double maxHeight = HiddenSlotList::maxListHeight(SlotAreaLayout::height, SlotAreaLayout::height);
    hidden_ = new HiddenSlots(sectionServices(), hiddenTargets_, maxHeight);
    // Goes between the slot area and the unregister row: with the area at index 1, the list takes
    // 2 and an existing row moves to 3.
    displaySections_->insertWidget(displaySections_->indexOf(area_) + 1, hidden_);
    hidden_->show();
}

bool SettingsView::displayHasWindows(const std::string& id) const {
    // Compares only the display, so windows in hidden slots count too; a slot with an empty list
    // does not.
    return std::ranges::any_of(services_.ui.snapshot().slots,
                               [&](const auto& slot) { return slot.first.display == id && !slot.second.empty(); });
}

void SettingsView::refreshUnregisterAll() {
    // Snapshot changes arrive even when the rendering has no such button, as in a preview.
    if (!unregisterAll_) return;
    const bool enabled = displayHasWindows(editedID_);
    unregisterAll_->setEnabled(enabled);
    // The red background is set by the style sheet, so a disabled button needs a sheet without it
    // to look inactive.
    unregisterAll_->setStyleSheet(enabled ? "QPushButton { background: #d93b30; color: white; font-weight: 600; "
                                            "border-radius: 6px; padding: 4px 10px; }"
                                          : "QPushButton { border-radius: 6px; padding: 4px 10px; font-weight: 600; }");
}

}  // namespace pivora
