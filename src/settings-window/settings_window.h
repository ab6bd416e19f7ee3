// The settings window itself: a normal managed top-level window holding the settings view
// in a vertical scroll area. It hands its key presses, its moves and resizes and its closing
// to the controller. Main thread.
#pragma once

#include <functional>

#include <QWidget>

class QCloseEvent;
class QEvent;
class QKeyEvent;
class QMoveEvent;
class QResizeEvent;
class QShowEvent;
class QScrollArea;

namespace pivora {

class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        // While it holds, every key press goes to `keyPressed` first, before the window's own
        // shortcuts and focus keys.
        std::function<bool()> capturing;
        std::function<void(const QKeyEvent& event)> keyPressed;
        std::function<void()> moved;  // moved or resized
        std::function<void()> closing;
        std::function<void()> leftBehind;  // no longer the active window, or minimised
        std::function<void()> activated;   // made the active window
        // On screen: the window manager has framed and mapped it, so its frame is known.
        std::function<void()> exposed;
        // On another screen, or its screen's scale changed.
        std::function<void()> screenChanged;
    };

    // The least; it grows to the view's widest row.
    static constexpr int minimumWidth = 560;
    static constexpr int minimumHeight = 320;

    explicit SettingsWindow(Hooks hooks);

    // Takes the view, which the scroll area then owns.
    void setView(QWidget* view);
    QWidget* view() const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followViewsMinimumWidth();

    const Hooks hooks_;
    QScrollArea* scroll_;
    bool followsScreens_ = false;
};

}  // namespace pivora
