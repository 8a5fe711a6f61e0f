// The film grid: three plain text columns, whole-row single selection, and header-click sorting by UTF-16
// code units. Every row remembers the link slot it was added under, so a sort never mixes up whose links
// are copied.
#pragma once

#include <QTableWidget>

#include <array>

namespace quenlix {

class FilmGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FilmGrid(QWidget* parent = nullptr);

    void clearRows();
    // Appended at the end, unsorted; its slot is the number of rows added since the last clearing.
    void addRow(const QString& title, const QString& date, const QString& intro);

    int selectedRowIndex() const;  // current position of the selected row, -1 when none
    int selectedSlot() const;      // link slot of the selected row, -1 when none

    // What a click on a column header does: a new sort column sorts in its own direction, the sort
    // column toggles.
    void sortByHeader(int column);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder columnDirection(int column) const { return directions_.at(static_cast<std::size_t>(column)); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void sortRows(int column, Qt::SortOrder order);

    int sortColumn_ = -1;
    std::array<Qt::SortOrder, 3> directions_{Qt::AscendingOrder, Qt::AscendingOrder, Qt::AscendingOrder};
};

}  // namespace quenlix
