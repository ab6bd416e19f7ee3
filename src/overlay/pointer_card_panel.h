// The pointer card of a drag towards the settings window's drop areas: the application's
// icon and name and a status line, following the pointer and, when the drop registered the
// window, shrinking into the drop area as it fades. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QPropertyAnimation>
#include <QString>
#include <QWidget>

#include "display/display_registry.h"
#include "display/layout_preset.h"
#include "display/slot_id.h"
#include "input/drag_feedback.h"

class QPaintEvent;

namespace pivora {

class PointerCardPanel final : public QWidget, public PointerCard {
    Q_OBJECT

public:
    static constexpr int width = 320;
    static constexpr int height = 96;
    static constexpr int offset = 14;      // the card's top-left corner lies this far right of and below the pointer
    static constexpr qreal iconSide = 52;  // the icon's frame, in device-independent pixels

    // `iconOf` gives an application's icon (a null image for none); `composited` tells at
    // each showing whether a compositor blends translucent windows.
    PointerCardPanel(DisplayRegistry& displays, std::function<QImage(std::int32_t pid)> iconOf,
                     std::function<bool()> composited);

    void show(std::int32_t pid, const std::string& appName, const std::string& title) override;
    void follow(Point pointer, std::optional<SlotID> hover) override;
    void absorb(const Rect& target) override;
    void dismiss() override;

    bool isActive() const { return active_; }
    bool isShowing() const { return showing_; }
    // The status line: where to drag, or which slot the drop registers into.
    QString status() const;
    static QString status(LayoutPreset layout, std::optional<SlotID> hover);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void orderOut();

    DisplayRegistry& displays_;
    const std::function<QImage(std::int32_t)> iconOf_;
    const std::function<bool()> composited_;
    QImage icon_;
    QString appName_;
    QString title_;
    std::optional<SlotID> hover_;
    bool active_ = false;
    bool showing_ = false;
    QPropertyAnimation shrink_{this, "geometry"};
    QPropertyAnimation fade_{this, "windowOpacity"};
};

}  // namespace pivora
