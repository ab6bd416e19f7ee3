// The guide's window: it explains that the program waits for a window manager, re-checks
// every second while it is open and closes by itself once one runs. Created at its first
// showing and kept. Main thread.
#pragma once

#include <functional>
#include <memory>

#include <QTimer>

#include "app/accessibility_guide.h"

class QLabel;
class QWidget;

namespace pivora {

class AccessibilityGuideController {
public:
    // How often an open guide checks again.
    static constexpr int recheckMs = 1000;

    AccessibilityGuideController(Defaults& defaults, std::function<bool()> check);
    ~AccessibilityGuideController();
    AccessibilityGuideController(const AccessibilityGuideController&) = delete;
    AccessibilityGuideController& operator=(const AccessibilityGuideController&) = delete;

    AccessibilityGuide& model() { return model_; }

    // Installs the granted hook and shows the guide when it should show itself at launch.
    void start(std::function<void()> onGranted);
    // Checks; closes the guide when access is granted, else shows it (the menu's command).
    void show();
    // Checks; closes the guide when access is granted.
    void refresh();

    // The window once built; for the tests.
    QWidget* window() const { return window_.get(); }

private:
    void build();
    void update();

    AccessibilityGuide model_;
    std::unique_ptr<QWidget> window_;
    QLabel* message_ = nullptr;
    QTimer recheck_;
};

}  // namespace pivora
