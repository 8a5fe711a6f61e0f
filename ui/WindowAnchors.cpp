/*
 * Places children for a window's size: anchor stores each child's rectangle at call time, and
 * apply rebuilds every rectangle from that stored base, so successive resizes never add up.
 */
#include "ui/WindowAnchors.h"

#include <QWidget>

namespace quenlix {

void WindowAnchors::anchor(QWidget* child, int edges)
{
    anchored_.append({child, child->geometry(), edges});
}

void WindowAnchors::apply(QSize size) const
{
    // With the base at 658 by 300 and a new size of 758 by 350, dx is 100 and dy is 50; a smaller
    // window gives negative values.
    const int dx = size.width() - base_.width();
    const int dy = size.height() - base_.height();
    for (const Anchored& a : anchored_) {
        QRect r = a.base;
        if ((a.edges & Right) != 0) {
            if ((a.edges & Left) != 0) {
                r.setWidth(r.width() + dx);
            } else {
                r.translate(dx, 0);
            }
        }
        if ((a.edges & Bottom) != 0) {
            if ((a.edges & Top) != 0) {
                r.setHeight(r.height() + dy);
            } else {
                r.translate(0, dy);
            }
        }
        a.child->setGeometry(r);
    }
}

}  // namespace quenlix
