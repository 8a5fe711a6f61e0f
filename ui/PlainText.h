// Text from the site or the user, shown by the window exactly as it is: never laid out as markup. Every tooltip,
// label and message box that can hold such text goes through here (the menus hold only the program's own texts).
#pragma once

#include <QString>

class QLabel;
class QMessageBox;

namespace quenlix {

// A tooltip that shows text literally, its line breaks and spaces kept ("<b>" shows as "<b>"); empty for empty
// text, so no tooltip is shown. Qt guesses whether a tooltip is markup, so plain text is handed over as an
// escaped paragraph, never as is.
QString PlainToolTip(const QString& text);

// The label or the message box shows text as plain text.
void ShowPlainText(QLabel* label, const QString& text);
void ShowPlainText(QMessageBox* box, const QString& text);

}  // namespace quenlix
