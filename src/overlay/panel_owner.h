// One overlay panel per key (a slot, a display), made at the key's first flash and reused
// for every later one. The switch highlight and the display flash are two of them. Main
// thread.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include <QString>

#include "desktop/geometry.h"
#include "overlay/overlay_geometry.h"
#include "overlay/overlay_panel.h"

namespace pivora {

struct OverlayStyle {
    QString objectName;  // of every panel, so tests and diagnostics can find them
    OverlayLook look;
    OverlayTiming timing;
    int inset = 0;  // points kept free inside the flashed frame on every side
};

template <class Key>
class PanelOwner {
public:
    // `composited` tells, at each flash, whether a compositor blends translucent windows.
    PanelOwner(OverlayStyle style, std::function<bool()> composited)
        : style_(std::move(style)), composited_(std::move(composited)) {}

    // Flashes the key's panel over `frame` (global coordinates). Flashes of one key take its
    // panel over from each other, so the newest decides when it goes; flashes of different
    // keys are independent.
    void flash(const Key& key, const Rect& frame) {
        std::unique_ptr<OverlayPanel>& panel = panels_[key];
        if (!panel) panel = std::make_unique<OverlayPanel>(style_.objectName, style_.look, style_.timing);
        const int by = style_.inset;
        panel->flash(qtGeometry(frame).adjusted(by, by, -by, -by), composited_());
    }

private:
    const OverlayStyle style_;
    const std::function<bool()> composited_;
    std::unordered_map<Key, std::unique_ptr<OverlayPanel>> panels_;
};

}  // namespace pivora
