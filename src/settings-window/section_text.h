// The text styles of the settings window's sections: headlines, and the captions used for
// explanations, notices and status lines (smaller, secondary colour, wrapping to their
// height).
#pragma once

#include <QString>

class QLabel;

namespace pivora {

QLabel* headline(const QString& text);
QLabel* caption(const QString& text);

}  // namespace pivora
