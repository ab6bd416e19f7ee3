// A slot card: the picture of one slot of the edited display, with a row per registered
// window (current mark, label, warnings, move control, unregister button), a drop target
// for rows dragged inside the window, and the line where a drop would land. Main thread;
// it renders again whenever the snapshot or a drag marker changes.
#pragma once

#include <optional>
#include <vector>

#include <QFrame>

#include "display/layout_preset.h"
#include "display/slot_key.h"
#include "settings-window/row_drop.h"
#include "settings-window/settings_actions.h"

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QPaintEvent;
class QScrollArea;
class QVBoxLayout;

namespace pivora {

class DisplayRegistry;
class Log;
class UIState;

class SlotCard final : public QFrame {
    Q_OBJECT

public:
    enum class Style { column, compact, row };

    struct Services {
        UIState& ui;
        const DisplayRegistry& displays;
        Log& log;
        SettingsActions actions;
    };

    // The MIME type beside the text of a row's drag: the dragging process's id, so that only
    // drags from this very program are taken.
    static constexpr const char* processFormat = "application/x-ostrel-process";

    SlotCard(Services services, SlotKey key, Style style, LayoutPreset preset, bool preview);

    const SlotKey& key() const { return key_; }
    // "<name>枠", the name from the layout.
    QString title() const;
    // The rows' frames in the card's coordinates.
    RowDrop::RowFrames rowFrames() const;

    // A drag payload of this program: the text and the process mark.
    static QMimeData* payload(const QString& text);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<SlotSnapshot::Item>& items() const;
    void rebuild();
    bool accepts(const QMimeData& data) const;
    bool candidate() const;
    void setTargeted(bool targeted, std::optional<int> insertion);
    QWidget* makeRow(const SlotSnapshot::Item& item, bool last);
    QWidget* makeMoveControl(const SlotSnapshot::Item& item);

    Services services_;
    const SlotKey key_;
    const Style style_;
    const LayoutPreset preset_;
    const bool preview_;
    QVBoxLayout* rowsLayout_;
    QScrollArea* list_;
    QLabel* emptyMark_;
    QWidget* insertionLine_;  // over the list, where a drop would land
    std::vector<QWidget*> rows_;
    bool targeted_ = false;
};

}  // namespace pivora
