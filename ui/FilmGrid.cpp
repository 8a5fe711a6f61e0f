#include "ui/FilmGrid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <utility>

#include "ui/PlainText.h"

namespace quenlix {

namespace {

constexpr std::array<int, FilmListModel::kColumns> kColumnWidths{298, 92, 232};
constexpr int kFirstGridWidth = 641;  // the width the columns above were laid out for

}  // namespace

FilmGrid::FilmGrid(QWidget* parent) : QTableView(parent), films_(new FilmListModel(this))
{
    setModel(films_);
    for (int c = 0; c < FilmListModel::kColumns; ++c) {
        setColumnWidth(c, kColumnWidths.at(static_cast<std::size_t>(c)));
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
    films_->clear();
    // The next rows arrive in the site's order; an arrow would claim otherwise. Each column keeps its direction.
    sortColumn_ = -1;
    horizontalHeader()->setSortIndicatorShown(false);
}

void FilmGrid::addRows(std::vector<FilmRow> rows)
{
    films_->append(std::move(rows));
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
    return row >= 0 && row < rowCount() ? films_->row(row).slot : -1;
}

QString FilmGrid::linkOfRow(int row) const
{
    return row >= 0 && row < rowCount() ? films_->row(row).link : QString();
}

void FilmGrid::sortByHeader(int column)
{
    if (column < 0 || column >= FilmListModel::kColumns) {
        return;
    }
    auto& direction = directions_.at(static_cast<std::size_t>(column));
    if (column == sortColumn_) {
        direction = direction == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    sortColumn_ = column;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, direction);
    films_->sortRows(column, direction);
}

void FilmGrid::setPopupMenu(QMenu* menu)
{
    popup_ = menu;
    connect(this, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& at) { menu->popup(viewport()->mapToGlobal(at)); });
}

void FilmGrid::openPopupOnSelectedRow()
{
    QPoint at(0, 0);
    if (const int row = selectedRowIndex(); row >= 0) {
        const QModelIndex cell = model()->index(row, 0);
        scrollTo(cell);
        at = visualRect(cell).center();
    }
    popup_->popup(viewport()->mapToGlobal(at));
}

void FilmGrid::keyPressEvent(QKeyEvent* event)
{
    if (popup_ != nullptr &&
        (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier))) {
        openPopupOnSelectedRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void FilmGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    const int extra = std::max(0, width() - kFirstGridWidth);
    setColumnWidth(FilmListModel::kColumns - 1, kColumnWidths.back() + extra);
}

void FilmGrid::selectFirstRow()
{
    if (rowCount() > 0) {
        selectionModel()->setCurrentIndex(model()->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void FilmGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QTableView::mousePressEvent(event);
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
        QTableView::mousePressEvent(event);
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
        return QTableView::viewportEvent(event);
    }
    // A cell whose text does not fit shows it in full, then the film's mark; a cell that fits shows only the mark.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = cellToolTip(index);
    if (!tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), PlainToolTip(tip), viewport(), visualRect(index));
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

QString FilmGrid::cellToolTip(const QModelIndex& index)
{
    if (!index.isValid()) {
        return {};
    }
    const QString full = isElided(index) ? index.data().toString() : QString();
    const QString mark = markText(index.row());
    return mark.isEmpty() ? full : full.isEmpty() ? mark : full + QStringLiteral("\n") + mark;
}

bool FilmGrid::isElided(const QModelIndex& index)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > option.rect.width();
}

}  // namespace quenlix
