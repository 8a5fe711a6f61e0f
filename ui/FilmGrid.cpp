#include "ui/FilmGrid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <vector>

#include "ui/PlainText.h"

namespace quenlix {

namespace {

constexpr int kSlotRole = Qt::UserRole + 1;
constexpr int kLinkRole = Qt::UserRole + 2;

struct Column {
    const char* header;
    int width;
    Qt::Alignment alignment;
};

const std::array<Column, 3> kColumns{{
    {"影片名称", 298, Qt::AlignLeft | Qt::AlignVCenter},
    {"日期", 92, Qt::AlignCenter},
    {"简介", 232, Qt::AlignLeft | Qt::AlignVCenter},
}};

QTableWidgetItem* MakeCell(const QString& text, int column)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);  // never editable
    item->setTextAlignment(kColumns[static_cast<std::size_t>(column)].alignment);
    return item;
}

}  // namespace

FilmGrid::FilmGrid(QWidget* parent) : QTableWidget(0, 3, parent)
{
    QStringList headers;
    for (const Column& column : kColumns) {
        headers << QString::fromUtf8(column.header);
    }
    setHorizontalHeaderLabels(headers);
    for (int c = 0; c < 3; ++c) {
        setColumnWidth(c, kColumns[static_cast<std::size_t>(c)].width);
    }
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);  // Ctrl+click, Shift+click, Shift+arrows
    setWordWrap(false);
    setTabKeyNavigation(false);  // Tab leaves the grid for the next control
    setSortingEnabled(false);    // sorting is ours: the built-in one differs in direction handling
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &FilmGrid::sortByHeader);
}

void FilmGrid::clearRows()
{
    clearSelection();
    setRowCount(0);
    setCurrentItem(nullptr);
    // The next rows arrive in the site's order; an arrow would claim otherwise. Each column keeps its direction.
    sortColumn_ = -1;
    horizontalHeader()->setSortIndicatorShown(false);
}

void FilmGrid::addRow(const QString& title, const QString& date, const QString& intro, const QString& link)
{
    const int row = rowCount();
    insertRow(row);
    const std::array<QString, 3> texts{title, date, intro};
    for (int c = 0; c < 3; ++c) {
        setItem(row, c, MakeCell(texts[static_cast<std::size_t>(c)], c));
    }
    item(row, 0)->setData(kSlotRole, row);
    item(row, 0)->setData(kLinkRole, link);
}

int FilmGrid::selectedRowIndex() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        return current.row();
    }
    const QList<int> rows = selectedRowsInGridOrder();
    return rows.isEmpty() ? -1 : rows.first();
}

int FilmGrid::selectedSlot() const
{
    return slotOfRow(selectedRowIndex());
}

QString FilmGrid::selectedLink() const
{
    return linkOfRow(selectedRowIndex());
}

QList<int> FilmGrid::selectedRowsInGridOrder() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

int FilmGrid::slotOfRow(int row) const
{
    const QTableWidgetItem* cell = row >= 0 ? item(row, 0) : nullptr;
    return cell == nullptr ? -1 : cell->data(kSlotRole).toInt();
}

QString FilmGrid::linkOfRow(int row) const
{
    const QTableWidgetItem* cell = row >= 0 ? item(row, 0) : nullptr;
    return cell == nullptr ? QString() : cell->data(kLinkRole).toString();
}

void FilmGrid::sortByHeader(int column)
{
    if (column < 0 || column >= 3) {
        return;
    }
    auto& direction = directions_[static_cast<std::size_t>(column)];
    if (column == sortColumn_) {
        direction = direction == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    sortColumn_ = column;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, direction);
    sortRows(column, direction);
}

void FilmGrid::sortRows(int column, Qt::SortOrder order)
{
    // Rows are known by their first cell, which moves with them.
    QList<const QTableWidgetItem*> selectedKeys;
    for (const int row : selectedRowsInGridOrder()) {
        selectedKeys << item(row, 0);
    }
    const QTableWidgetItem* currentKey = currentRow() >= 0 ? item(currentRow(), 0) : nullptr;

    std::vector<std::array<QTableWidgetItem*, 3>> rows(static_cast<std::size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < 3; ++c) {
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = takeItem(r, c);
        }
    }
    const auto c = static_cast<std::size_t>(column);
    // Plain UTF-16 code unit order, case-sensitive; equal texts keep their order.
    std::stable_sort(rows.begin(), rows.end(), [c, order](const auto& a, const auto& b) {
        const int result = QString::compare(a[c]->text(), b[c]->text(), Qt::CaseSensitive);
        return order == Qt::AscendingOrder ? result < 0 : result > 0;
    });
    for (int r = 0; r < rowCount(); ++r) {
        for (int k = 0; k < 3; ++k) {
            setItem(r, k, rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)]);
        }
    }

    QItemSelection selection;
    for (const QTableWidgetItem* key : selectedKeys) {
        const QModelIndex first = model()->index(key->row(), 0);
        selection.select(first, first.siblingAtColumn(2));
    }
    if (currentKey != nullptr) {
        selectionModel()->setCurrentIndex(model()->index(currentKey->row(), 0), QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FilmGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // A press below the last row keeps the selection.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        event->accept();
        return;
    }
    // A left press selects the way extended selection does (only that row, or with Ctrl and Shift more).
    if (event->button() == Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // A right press inside the selection keeps it for the popup menu, as file managers do; elsewhere it selects
    // only that row.
    const auto flags = selectionModel()->isRowSelected(index.row(), QModelIndex())
                           ? QItemSelectionModel::NoUpdate
                           : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(index, flags);
    event->accept();
}

bool FilmGrid::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) {
        return QTableWidget::viewportEvent(event);
    }
    // A cell whose text does not fit shows it in full; one that fits shows nothing.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && isElided(index)) {
        QToolTip::showText(help->globalPos(), PlainToolTip(index.data().toString()), viewport(), visualRect(index));
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

bool FilmGrid::isElided(const QModelIndex& index)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > option.rect.width();
}

}  // namespace quenlix
