// The main window's size: what follows which edge when it grows.
#include <QResizeEvent>

#include "ui/OfflineNotice.h"
#include "ui/PageSpinner.h"
#include "ui/Unit1.h"

namespace quenlix {

// Each anchor takes the control's geometry at call time as its base, so this must run before any
// resize moves the controls from the form's 658 by 300 layout.
void TForm1::anchorControls()
{
    using E = WindowAnchors::Edge;
    anchors_.anchor(NextGrid1, E::Left | E::Top | E::Right | E::Bottom);
    anchors_.anchor(GroupBox1, E::Left | E::Top | E::Right | E::Bottom);
    anchors_.anchor(Label2, E::Left | E::Right | E::Bottom);  // the status line widens
    for (QWidget* control :
         {static_cast<QWidget*>(edtSerach), static_cast<QWidget*>(btnSerach), static_cast<QWidget*>(cbb1),
          static_cast<QWidget*>(lblPageCount), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit2),
          static_cast<QWidget*>(UpDown1)}) {
        // These follow only the right and bottom edges, so they move with the growth: a window 758
        // wide puts each of them 100 pixels further right.
        anchors_.anchor(control, E::Right | E::Bottom);
    }
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    anchors_.apply(event->size());
    QWidget::resizeEvent(event);
}

}  // namespace quenlix
