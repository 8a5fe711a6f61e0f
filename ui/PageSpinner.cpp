/*
 * Provides a page stepper: two arrow buttons move a page position within minimum_ and maximum_,
 * and positionChanged is emitted only on a real change. drive couples it to a page line edit in
 * both directions. Typed digits set the position without a signal, each step writes plain digits
 * back into the box, and Up/Right or Down/Left pressed in the box step as well.
 */
#include "ui/PageSpinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

#include "ui/QtText.h"

namespace quenlix {

namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(Q(name));
    button->setArrowType(arrow);
    // Holding a button down keeps stepping.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);  // the spinner never takes the focus from the page box
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

}  // namespace

PageSpinner::PageSpinner(QWidget* parent)
    : QWidget(parent),
      down_(MakeArrow(this, Qt::LeftArrow, "UpDown1Down")),
      up_(MakeArrow(this, Qt::RightArrow, "UpDown1Up"))
{
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(down_);
    layout->addWidget(up_);
    down_->setAccessibleName(Q("上一页"));
    up_->setAccessibleName(Q("下一页"));
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
}

void PageSpinner::setMaximum(int maximum)
{
    maximum_ = maximum;
}

void PageSpinner::setPosition(int position)
{
    position_ = position;
}

// With minimum 1, maximum 5 and position 5, a step of +1 clamps back to 5, and nothing is emitted.
void PageSpinner::stepBy(int delta)
{
    // A page count of 0 leaves the range [1, 0]; the spinner then stays on 1.
    const int top = std::max(minimum_, maximum_);
    // std::clamp needs its low bound no greater than its high bound, which top guarantees.
    const int next = std::clamp(position_ + delta, minimum_, top);
    if (next == position_) {
        return;
    }
    position_ = next;
    emit positionChanged(position_);
}

void PageSpinner::drive(QLineEdit* pageBox)
{
    pageBox_ = pageBox;
    pageBox->installEventFilter(this);
    // Text that is not a number leaves the position alone. A typed number is taken as-is, even out
    // of range; only the next step clamps it.
    connect(pageBox, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool isNumber = false;
        const int page = text.toInt(&isNumber);
        if (isNumber) {
            setPosition(page);
        }
    });
    connect(this, &PageSpinner::positionChanged, pageBox,
            [pageBox](int position) { pageBox->setText(QString::number(position)); });  // plain digits
}

bool PageSpinner::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the driven page box are handled here.
    if (watched != pageBox_ || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    int step = 0;
    if (key == Qt::Key_Up || key == Qt::Key_Right) {
        step = 1;
    } else if (key == Qt::Key_Down || key == Qt::Key_Left) {
        step = -1;
    }
    if (step == 0) {
        // Any other key goes on to the box as usual.
        return false;
    }
    if (isEnabled()) {
        stepBy(step);
    }
    // Arrow keys are consumed even while the spinner is disabled, so they never move the cursor
    // inside the box.
    return true;
}

}  // namespace quenlix
