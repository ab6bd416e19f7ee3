// The layout picker of the edited display: ten cells in two rows of five, each a small
// picture of the layout's cells over its title; the selected one filled. Main thread.
#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "display/layout_preset.h"

class QPaintEvent;

namespace pivora {

class LayoutPicker final : public QWidget {
    Q_OBJECT

public:
    // The cells' order, which is not the layouts' declaration order.
    static const std::vector<LayoutPreset>& order();
    // The title as a cell shows it: "+" as "＋".
    static QString label(LayoutPreset preset);

    // `choose` gets every click, also of the layout already selected.
    LayoutPicker(LayoutPreset selection, std::function<void(LayoutPreset)> choose);

    // The cell of a layout, for clicks and tests.
    QWidget* cell(LayoutPreset preset) const;
    LayoutPreset selection() const { return selection_; }

private:
    const LayoutPreset selection_;
    std::vector<QWidget*> cells_;
};

}  // namespace pivora
