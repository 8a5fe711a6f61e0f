// The films of the listing on screen, as the grid shows them: title, date and intro, each row with the link slot
// it was added under and its own detail page address. Sorting reorders the rows in place by UTF-16 code units.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace quenlix {

struct FilmRow {
    QString title;
    QString date;
    QString intro;
    QString link;   // the row's own detail page address; empty when it has none
    int slot = -1;  // its place in the listing: its RowLinks slot while it is below the table's end
};

class FilmListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clear();
    // Appended at the end, unsorted, in one step; each row's slot is its place among the rows added since the
    // last clearing.
    void append(std::vector<FilmRow> rows);
    const FilmRow& row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    const QString& text(int row, int column) const;

    // Equal texts keep their order. Selections and the current row follow their films.
    void sortRows(int column, Qt::SortOrder order);

private:
    std::vector<FilmRow> rows_;
    int added_ = 0;  // rows added since the last clearing
};

}  // namespace quenlix
