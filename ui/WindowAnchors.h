// Lets a window laid out at a fixed size grow: each child keeps its distance to the edges it is anchored to, so
// at the base size everything stands where the form puts it.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace quenlix {

class WindowAnchors {
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // The size the children's geometries were laid out for.
    explicit WindowAnchors(QSize base) : base_(base) {}

    // child follows the window's edges in edges (a combination of Edge): anchored to both left and right it
    // widens, to right only it moves; likewise top and bottom.
    void anchor(QWidget* child, int edges);

    // Places every anchored child for the window's new size.
    void apply(QSize size) const;

private:
    struct Anchored {
        QWidget* child;
        QRect base;
        int edges;
    };
    QSize base_;
    QList<Anchored> anchored_;
};

}  // namespace quenlix
