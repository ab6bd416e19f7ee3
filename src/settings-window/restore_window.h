// The restore confirmation window: the explanation, one row per restore candidate (where
// it was, its application, a picker of the open windows that may fill it, and for a row of
// unknown position the append-at-the-end acknowledgement), the status line and the buttons.
// It shows its model and hands the user's choices to it; it decides nothing itself. A
// dialog only for its default button (Return) and Escape: it never blocks.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pivora {

class RestoreWindowModel;
struct RestoreRowModel;

class RestoreWindow : public QDialog {
public:
    struct Actions {
        std::function<void()> reload;
        std::function<void()> confirm;
        std::function<void()> discard;
    };

    static constexpr int width = 680;
    static constexpr int height = 420;
    static constexpr int minimumWidth = 600;
    static constexpr int minimumHeight = 320;
    static constexpr int pickerWidth = 330;

    // `model` must outlive the window.
    RestoreWindow(RestoreWindowModel& model, Actions actions);

    // Shows the model as it is now.
    void refresh();

private:
    QWidget* makeRow(const RestoreRowModel& row);
    void rebuildRows();

    RestoreWindowModel& model_;
    const Actions actions_;
    int shownListing_ = -1;
    QLabel* emptyLabel_;
    QScrollArea* scroll_;
    QVBoxLayout* rowsLayout_;
    QLabel* statusLabel_;
    QPushButton* discardButton_;
    QPushButton* reloadButton_;
    QPushButton* registerButton_;
    // Per row, in order: the picker and the acknowledgement (none when the position is known).
    struct RowControls {
        QComboBox* picker;
        QCheckBox* acknowledge;
    };
    std::vector<RowControls> rowControls_;
};

}  // namespace pivora
