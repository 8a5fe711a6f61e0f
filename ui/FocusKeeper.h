// Gives the keyboard focus back to the control that had it before a job disabled the controls: disabling a
// focused control moves the focus on, and without this every load would leave the user somewhere else.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quenlix {

class FocusKeeper {
public:
    explicit FocusKeeper(QWidget* window) : window_(window) {}

    // Runs disable; the control that had the focus before the first of several disables is remembered, and
    // so is where the focus went because of it.
    void disabling(const std::function<void()>& disable);
    // After the controls are enabled again: the remembered control gets the focus back when it can take it and
    // the user has not put the focus somewhere else meanwhile.
    void enabled();

private:
    QWidget* window_;
    bool holding_ = false;
    QPointer<QWidget> held_;
    QPointer<QWidget> displacedTo_;
};

}  // namespace quenlix
