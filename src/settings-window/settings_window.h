// The settings window itself: a normal managed top-level window holding the settings view
// in a vertical scroll area. It hands its key presses and its closing to the controller.
// Main thread.
#pragma once

#include <functional>

#include <QWidget>

class QCloseEvent;
class QEvent;
class QKeyEvent;
class QScrollArea;

namespace pivora {

class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    using KeyHandler = std::function<void(const QKeyEvent& event)>;

    static constexpr int minimumWidth = 560;
    static constexpr int minimumHeight = 320;

    // While `capturing` holds, every key press goes to `keyPressed` first, before the
    // window's own shortcuts and focus keys.
    SettingsWindow(std::function<bool()> capturing, KeyHandler keyPressed, std::function<void()> closing);

    // Takes the view, which the scroll area then owns.
    void setView(QWidget* view);
    QWidget* view() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const std::function<bool()> capturing_;
    const KeyHandler keyPressed_;
    const std::function<void()> closing_;
    QScrollArea* scroll_;
};

}  // namespace pivora
