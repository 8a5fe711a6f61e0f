#include "ui/CategoryCompleter.h"

#include <QComboBox>
#include <QLineEdit>

namespace quenlix {

CategoryCompleter::CategoryCompleter(QComboBox* box) : QObject(box), box_(box)
{
    pause_.setSingleShot(true);
    pause_.setInterval(kTypingPause);
    connect(&pause_, &QTimer::timeout, this, &CategoryCompleter::typed);
    connect(box_->lineEdit(), &QLineEdit::textEdited, this, &CategoryCompleter::complete);
    connect(box_->lineEdit(), &QLineEdit::returnPressed, this, &CategoryCompleter::finishTyping);
}

void CategoryCompleter::complete(const QString& text)
{
    // Backspace or Delete took characters away: completing again would put them straight back.
    const bool deleting = text.size() < shown_.size() && shown_.startsWith(text);
    shown_ = text;
    pause_.start();
    if (text.isEmpty() || deleting) {
        return;
    }
    for (int i = 0; i < box_->count(); ++i) {
        const QString item = box_->itemText(i);
        if (!item.startsWith(text, Qt::CaseInsensitive)) {
            continue;
        }
        QLineEdit* edit = box_->lineEdit();
        box_->setCurrentIndex(i);
        edit->setText(item);  // also when the item was already the selected one, which keeps the typed text
        edit->setSelection(static_cast<int>(text.size()), static_cast<int>(item.size() - text.size()));
        shown_ = item;
        return;
    }
}

void CategoryCompleter::finishTyping()
{
    if (pause_.isActive()) {
        pause_.stop();
        emit typed();
    }
}

void CategoryCompleter::cancelPending()
{
    pause_.stop();
}

}  // namespace quenlix
