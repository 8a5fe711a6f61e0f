// The horizontal page spinner beside the page box: a left arrow that steps down and a right arrow that steps up.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace quenlix {

class PageSpinner : public QWidget {
    Q_OBJECT
public:
    explicit PageSpinner(QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int position() const { return position_; }

    void setMaximum(int maximum);
    // Takes the position the page box shows, without announcing it; stepping clamps it into the range.
    void setPosition(int position);

    // Moves by delta within [minimum, maximum]; announces the new position only when it moved.
    void stepBy(int delta);

    // The page box it turns: its digits follow the spinner, the spinner follows its number, and its arrow keys
    // step the spinner while the spinner is enabled.
    void drive(QLineEdit* pageBox);

    QToolButton* downButton() const { return down_; }
    QToolButton* upButton() const { return up_; }

signals:
    void positionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int minimum_ = 1;
    int maximum_ = 100;
    int position_ = 1;
    QToolButton* down_;
    QToolButton* up_;
    QLineEdit* pageBox_ = nullptr;
};

}  // namespace quenlix
