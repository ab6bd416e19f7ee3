// The sections' text styles.
#include "settings-window/section_text.h"

#include <QLabel>

namespace pivora {

// Makes labels in two text styles by changing a copy of each label's default font, so the family
// stays the application's. The labels have no parent until the caller places them.
QLabel* headline(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

}  // namespace pivora
