// Item rows at least a given height tall, whatever the font: a small font must not make cramped rows.
#pragma once

#include <QStyledItemDelegate>

namespace quenlix {

class MinimumHeightDelegate : public QStyledItemDelegate {
public:
    MinimumHeightDelegate(int minimumHeight, QObject* parent) : QStyledItemDelegate(parent), minimum_(minimumHeight) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), minimum_));
        return size;
    }

private:
    int minimum_;
};

}  // namespace quenlix
