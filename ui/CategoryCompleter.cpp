#include "ui/CategoryCompleter.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace quenlix {

CategoryCompleter::CategoryCompleter(QComboBox* box) : QObject(box), box_(box)
{
    box_->setCompleter(nullptr);  // one typed key, one text change
    // Enter, or focus leaving the box, would make the box pick the item its typed text names and load that list
    // a second time (or, at start, load a list nobody asked for).
    disconnect(box_->lineEdit(), &QLineEdit::returnPressed, box_, nullptr);
    disconnect(box_->lineEdit(), &QLineEdit::editingFinished, box_, nullptr);
    pause_.setSingleShot(true);
    pause_.setInterval(kTypingPause);
    connect(&pause_, &QTimer::timeout, this, &CategoryCompleter::typed);
    connect(box_->lineEdit(), &QLineEdit::textEdited, this, &CategoryCompleter::complete);
    connect(box_->lineEdit(), &QLineEdit::returnPressed, this, &CategoryCompleter::finishTyping);
    // Keys reach the line edit through the box, which has the focus, or straight.
    box_->installEventFilter(this);
    box_->lineEdit()->installEventFilter(this);
}

bool CategoryCompleter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        deleting_ = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                    key->matches(QKeySequence::Cut) || key->matches(QKeySequence::DeleteStartOfWord) ||
                    key->matches(QKeySequence::DeleteEndOfWord) || key->matches(QKeySequence::DeleteEndOfLine);
    } else if (event->type() == QEvent::InputMethod) {
        deleting_ = false;
    }
    return QObject::eventFilter(watched, event);
}

void CategoryCompleter::complete(const QString& text)
{
    pause_.start();
    if (text.isEmpty() || deleting_) {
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
