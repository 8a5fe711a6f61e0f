#include "ui/FocusKeeper.h"

namespace quenlix {

void FocusKeeper::disabling(const std::function<void()>& disable)
{
    if (holding_) {
        disable();
        return;
    }
    // The window's focus child, not the application's: the window need not be the active one.
    held_ = window_->focusWidget();
    disable();
    displacedTo_ = window_->focusWidget();
    holding_ = true;
}

void FocusKeeper::enabled()
{
    if (!holding_) {
        return;
    }
    holding_ = false;
    QWidget* held = held_.data();
    if (held == nullptr || held == displacedTo_.data() || !held->isEnabled() || !held->isVisible() ||
        held->focusPolicy() == Qt::NoFocus) {
        return;
    }
    if (window_->focusWidget() != displacedTo_.data()) {
        return;  // the user moved the focus while the controls were off
    }
    held->setFocus(Qt::OtherFocusReason);
}

}  // namespace quenlix
