/*
 * Builds a three-column QTableWidget that takes its rows one addRow call at a time, with each cell
 * as its own item. Sorting is done by hand. sortByHeader picks the direction and sets the header
 * indicator. sortRows then takes every item out, stable-sorts the rows by one column's text, puts
 * the items back and restores the selection and current row by item identity. clearRows forgets
 * the sorted column but not each column's direction.
 */
#include "bench/grid/TableWidgetGrid.h"

#include <QHeaderView>

#include <algorithm>
#include <vector>

namespace quenlix::bench {

namespace {

// Each row's column-0 item carries, under these roles, the row number it was added at and its
// detail address.
constexpr int kSlotRole = Qt::UserRole + 1;
constexpr int kLinkRole = Qt::UserRole + 2;

// Indexed by column: title and intro sit left, the date is centred, and at() throws for a column
// outside 0 to 2.
const std::array<Qt::Alignment, 3> kAlignments{Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter,
                                               Qt::AlignLeft | Qt::AlignVCenter};

QTableWidgetItem* MakeCell(const QString& text, int column)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(kAlignments.at(static_cast<std::size_t>(column)));
    return item;
}

}  // namespace

TableWidgetGrid::TableWidgetGrid(QWidget* parent) : QTableWidget(0, 3, parent)
{
    setHorizontalHeaderLabels({QString::fromUtf8("影片名称"), QString::fromUtf8("日期"), QString::fromUtf8("简介")});
    setColumnWidth(0, 298);
    setColumnWidth(1, 92);
    setColumnWidth(2, 232);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    // Qt's own sorting stays off, so setItem in addRow never moves a row while it is being filled;
    // only sortByHeader reorders rows.
    setSortingEnabled(false);
}

void TableWidgetGrid::clearRows()
{
    clearSelection();
    setRowCount(0);
    setCurrentItem(nullptr);
    // With no sorted column, the next sortByHeader keeps that column's stored direction instead of
    // flipping it.
    sortColumn_ = -1;
    horizontalHeader()->setSortIndicatorShown(false);
}

void TableWidgetGrid::addRow(const QString& title, const QString& date, const QString& intro, const QString& link)
{
    const int row = rowCount();
    insertRow(row);
    const std::array<QString, 3> texts{title, date, intro};
    for (int c = 0; c < 3; ++c) {
        setItem(row, c, MakeCell(texts.at(static_cast<std::size_t>(c)), c));
    }
    item(row, 0)->setData(kSlotRole, row);
    item(row, 0)->setData(kLinkRole, link);
}

void TableWidgetGrid::sortByHeader(int column)
{
    auto& direction = directions_.at(static_cast<std::size_t>(column));
    // Only a repeated click on the same column flips it. Clicking columns 0, 0, 2, 0 gives
    // ascending, descending, ascending, descending.
    if (column == sortColumn_) {
        direction = direction == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    sortColumn_ = column;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, direction);
    sortRows(column, direction);
}

void TableWidgetGrid::sortRows(int column, Qt::SortOrder order)
{
    // Rows are remembered by their column-0 item: items keep their identity through takeItem and
    // setItem, so after sorting, key->row() is the new row.
    QList<const QTableWidgetItem*> selectedKeys;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        selectedKeys << item(index.row(), 0);
    }
    const QTableWidgetItem* currentKey = currentRow() >= 0 ? item(currentRow(), 0) : nullptr;

    std::vector<std::array<QTableWidgetItem*, 3>> rows(static_cast<std::size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < 3; ++c) {
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = takeItem(r, c);
        }
    }
    const auto c = static_cast<std::size_t>(column);
    // Rows with equal text keep their previous order. The comparison is case-sensitive and goes by
    // the characters' numeric values, with no locale.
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
        // NoUpdate moves the current index without touching the selection, which the next line
        // replaces whole.
        selectionModel()->setCurrentIndex(model()->index(currentKey->row(), 0), QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace quenlix::bench
