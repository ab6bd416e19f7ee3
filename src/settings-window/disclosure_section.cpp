// The open-and-close section.
#include "settings-window/disclosure_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/defaults.h"
#include "settings-window/section_text.h"

namespace pivora {

// The header, the arrow and the title start without a parent; the layouts hand them to this
// section, which then owns them and the content. The header is declared before its row layout,
// which needs it.
DisclosureSection::DisclosureSection(const QString& title, std::string key, Defaults& defaults, QWidget* content)
    : key_(std::move(key)),
      defaults_(defaults),
      header_(new QWidget),
      headerRow_(new QHBoxLayout(header_)),
      arrow_(new QToolButton),
      title_(headline(title)),
      content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_->setObjectName("disclosureHeader");
    header_->setCursor(Qt::PointingHandCursor);
    header_->installEventFilter(this);
    headerRow_->setContentsMargins(0, 0, 0, 0);
    arrow_->setObjectName("disclosureArrow");
    arrow_->setAutoRaise(true);
    // Tab reaches the arrow, but a click on it does not take the focus.
    arrow_->setFocusPolicy(Qt::TabFocus);
    // The button accepts its own left presses, so they do not reach the header's filter and one
    // click toggles once.
    connect(arrow_, &QToolButton::clicked, this, [this] { setExpanded(!expanded()); });
    headerRow_->addWidget(arrow_, 0, Qt::AlignBaseline);
    headerRow_->addWidget(title_, 0, Qt::AlignBaseline);
    headerRow_->addStretch();
    layout->addWidget(header_);
    layout->addWidget(content_);
    // Comes after the content has joined the layout: a widget shown without a parent would open as
    // a window of its own.
    showContent(expanded());
}

bool DisclosureSection::expanded() const { return defaults_.getBool(key_).value_or(false); }

void DisclosureSection::setExpanded(bool expanded) {
    defaults_.setBool(key_, expanded);
    showContent(expanded);
}

void DisclosureSection::addToHeader(QWidget* widget) {
    // The stretch stays last: with arrow, title and stretch the count is 3, so the widget goes in
    // at 2, after the title.
    headerRow_->insertWidget(headerRow_->count() - 1, widget, 0, Qt::AlignBaseline);
}

bool DisclosureSection::eventFilter(QObject* watched, QEvent* event) {
    // Presses on the title and the other header texts reach the header, which they ignore.
    if (watched == header_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        setExpanded(!expanded());
        // The press ends here. The second press of a double click arrives as another event type,
        // so a double click toggles once.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DisclosureSection::showContent(bool expanded) {
    arrow_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
}

}  // namespace pivora
