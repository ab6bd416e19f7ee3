// A click-through overlay window that flashes a coloured frame with a soft inner glow and
// orders itself out when the flash is over. The display flash keeps one per display, the
// switch highlight one per slot.
#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QRect>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QPaintEvent;

namespace pivora {

struct OverlayLook {
    QColor colour;
    qreal borderWidth = 0;
    qreal cornerRadius = 0;      // of the outline; the border's inner edge follows it
    qreal glowInset = 0;         // the glow spreads inwards from this far inside the outline
    qreal glowCornerRadius = 0;  // of the edge the glow starts from
    qreal glowOpacity = 0;       // of the glow where it starts
    qreal glowRadius = 0;        // the spread: the standard deviation of its blur
};

struct OverlayTiming {
    int fadeMs = 0;
    qreal holdFraction = 0;  // the part of the fade at full strength, below 1
    int deadlineMs = 0;      // ordered out at the latest this long after a flash
};

class OverlayPanel final : public QWidget {
    Q_OBJECT

public:
    OverlayPanel(const QString& objectName, const OverlayLook& look, const OverlayTiming& timing);

    // Covers `geometry` (Qt coordinates), comes to the front without activating anything,
    // registers its window number as a decorative panel and fades out. It is ordered out
    // when the fade ends or at the deadline, unless a newer flash has begun by then, which
    // takes the panel over. `composited`: a compositor blends translucent windows; without
    // one the window is cut to its border, which then shows at full strength until it goes.
    // Main thread.
    void flash(const QRect& geometry, bool composited);

    // The frame's opacity now: 1 when a flash starts, 0 once it has faded.
    qreal strength() const;
    // From a flash until the panel is ordered out. Once shown, the window stays mapped.
    bool isShowing() const { return showing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void orderOut();

    const OverlayLook look_;
    const OverlayTiming timing_;
    QEasingCurve easeOut_{QEasingCurve::BezierSpline};
    QVariantAnimation fade_;
    qreal progress_ = 1;  // through the current fade, 0 to 1
    unsigned token_ = 0;  // counts the flashes; the newest one owns the panel
    bool composited_ = true;
    bool showing_ = false;
};

}  // namespace pivora
