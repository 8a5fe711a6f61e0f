// The film grid: the view of the listing on screen (FilmListModel), three plain text columns, whole-row extended
// selection, and header-click sorting by UTF-16 code units. Every row remembers the link slot it was added under
// and its own detail page address, so a sort never mixes up whose links are copied and rows past the link
// table's end can be copied too.
#pragma once

#include <QTableView>

#include <array>
#include <vector>

#include "ui/FilmListModel.h"

class QMenu;

namespace quenlix {

class FilmGrid : public QTableView {
    Q_OBJECT
public:
    explicit FilmGrid(QWidget* parent = nullptr);

    void clearRows();  // also drops the sort indicator: new rows come in the site's order
    // A listing's rows, appended at the end in one step, unsorted.
    void addRows(std::vector<FilmRow> rows);

    // The first row becomes the current and selected one, so the keyboard acts on a film at once.
    void selectFirstRow();
    int rowCount() const { return films_->rowCount(); }
    QString text(int row, int column) const { return films_->text(row, column); }

    // The selected row: the current row when it is selected, else the topmost selected one; -1 when none.
    int selectedRowIndex() const;
    int selectedSlot() const;                    // link slot of the selected row, -1 when none
    QString selectedLink() const;                // own detail page address of the selected row
    QList<int> selectedRowsInGridOrder() const;  // every selected row's position, top to bottom
    int slotOfRow(int row) const;
    QString linkOfRow(int row) const;
    // Marks by detail page address (see FilmListModel::setMarks); a row's mark shows in its cells' tooltips.
    void setMarks(const QHash<QString, GridMark>& marks) { films_->setMarks(marks); }
    QString markText(int row) const { return films_->markText(row); }

    // The menu a right click opens at the pointer, and the Menu key or Shift+F10 on the selected row.
    void setPopupMenu(QMenu* menu);
    void openPopupOnSelectedRow();

    // What a click on a column header does: a new sort column sorts in its own direction, the sort
    // column toggles.
    void sortByHeader(int column);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder columnDirection(int column) const { return directions_.at(static_cast<std::size_t>(column)); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // A grid wider than its first width gives the extra room to the 简介 column, where text is cut off first.
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isElided(const QModelIndex& index);
    QString cellToolTip(const QModelIndex& index);

    FilmListModel* films_;
    QMenu* popup_ = nullptr;
    int sortColumn_ = -1;
    std::array<Qt::SortOrder, FilmListModel::kColumns> directions_{Qt::AscendingOrder, Qt::AscendingOrder,
                                                                   Qt::AscendingOrder};
};

}  // namespace quenlix
