#include "ui/FilmGrid.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>
#include <vector>

namespace quenlix {

namespace {

constexpr int kSlotRole = Qt::UserRole + 1;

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
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTabKeyNavigation(false);  // Tab leaves the grid for the next control
    setSortingEnabled(false);  // sorting is ours: the built-in one differs in direction handling
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &FilmGrid::sortByHeader);
}

void FilmGrid::clearRows()
{
    clearSelection();
    setRowCount(0);
    setCurrentItem(nullptr);
}

void FilmGrid::addRow(const QString& title, const QString& date, const QString& intro)
{
    const int row = rowCount();
    insertRow(row);
    const std::array<QString, 3> texts{title, date, intro};
    for (int c = 0; c < 3; ++c) {
        setItem(row, c, MakeCell(texts[static_cast<std::size_t>(c)], c));
    }
    item(row, 0)->setData(kSlotRole, row);
}

int FilmGrid::selectedRowIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int FilmGrid::selectedSlot() const
{
    const int row = selectedRowIndex();
    if (row < 0 || item(row, 0) == nullptr) {
        return -1;
    }
    return item(row, 0)->data(kSlotRole).toInt();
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
    const int selected = selectedRowIndex();
    const QTableWidgetItem* selectedKey = selected >= 0 ? item(selected, 0) : nullptr;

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

    clearSelection();
    if (selectedKey != nullptr) {
        selectRow(selectedKey->row());
    }
}

void FilmGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // Left and right presses select the row under the pointer; a press below the last row keeps the selection.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    event->accept();
}

}  // namespace quenlix
