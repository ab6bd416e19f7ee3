// The settings view's sections.
#include "settings-window/settings_view.h"

#include <QVBoxLayout>

namespace pivora {

SettingsView::SettingsView(Services services) : services_(std::move(services)), layout_(new QVBoxLayout(this)) {
    setObjectName("settingsView");
    layout_->setContentsMargins(18, 18, 18, 18);
    layout_->setSpacing(16);
    layout_->addStretch();
}

}  // namespace pivora
