#include "ui/PlainText.h"

#include <QLabel>
#include <QMessageBox>

namespace quenlix {

QString PlainToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    // Spaces and tabs kept as they are, long lines still wrapped.
    return QLatin1String("<p style=\"white-space:pre-wrap\">") +
           text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) + QLatin1String("</p>");
}

void ShowPlainText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void ShowPlainText(QMessageBox* box, const QString& text)
{
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
}

}  // namespace quenlix
