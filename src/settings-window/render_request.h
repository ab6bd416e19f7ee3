// A widget's redraw, run once the event loop is back however often it was asked for
// meanwhile, and asked for whenever the displays or the settings change.
#pragma once

#include <functional>

#include <QObject>

namespace pivora {

class UIState;

class RenderRequest {
public:
    // The queued redraw dies with `owner`.
    RenderRequest(QObject& owner, std::function<void()> render);

    void operator()();
    void followDisplaysAndSettings(const UIState& ui);

private:
    QObject& owner_;
    std::function<void()> render_;
    bool queued_ = false;
};

}  // namespace pivora
