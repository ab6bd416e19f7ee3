// A section that opens and closes: a header row (an arrow, the title and whatever else the
// owner adds) over its content. A click anywhere on the header toggles it, and the open state
// lives in the user defaults under the section's key, closed when the key holds nothing.
// Main thread.
#pragma once

#include <string>

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace pivora {

class Defaults;

class DisclosureSection final : public QWidget {
    Q_OBJECT

public:
    DisclosureSection(const QString& title, std::string key, Defaults& defaults, QWidget* content);

    bool expanded() const;
    // Shows or hides the content and stores the state.
    void setExpanded(bool expanded);

    // Widgets after the title on the header's row, also part of the click target.
    void addToHeader(QWidget* widget);

    QLabel* titleLabel() const { return title_; }
    QToolButton* arrow() const { return arrow_; }
    QWidget* content() const { return content_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContent(bool expanded);

    const std::string key_;
    Defaults& defaults_;
    QWidget* header_;
    QHBoxLayout* headerRow_;
    QToolButton* arrow_;
    QLabel* title_;
    QWidget* content_;
};

}  // namespace pivora
