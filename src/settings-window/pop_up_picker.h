// A pop-up picker that leaves the mouse wheel to the view around it: turning the wheel to
// scroll the window must not change a setting because the pointer passes over a picker.
#pragma once

#include <QComboBox>
#include <QWheelEvent>

namespace pivora {

class PopUpPicker final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

}  // namespace pivora
