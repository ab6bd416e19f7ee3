#include "settings-window/render_request.h"

#include <utility>

#include <QTimer>

#include "settings-window/ui_state.h"

namespace pivora {

RenderRequest::RenderRequest(QObject& owner, std::function<void()> render)
    : owner_(owner), render_(std::move(render)) {}

void RenderRequest::operator()() {
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, &owner_, [this] {
        queued_ = false;
        render_();
    });
}

void RenderRequest::followDisplaysAndSettings(const UIState& ui) {
    for (const auto signal : {&UIState::monitorsChanged, &UIState::temporaryMainIDChanged, &UIState::settingsChanged}) {
        QObject::connect(&ui, signal, &owner_, [this] { (*this)(); });
    }
}

}  // namespace pivora
