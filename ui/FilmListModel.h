// The films of the listing on screen, as the grid shows them: title, date and intro, each row with the link slot
// it was added under and its own detail page address. Sorting reorders the rows by UTF-16 code units.
// The rows never change once added: they are kept in the order they came (by slot), and the grid's order is a
// list of slots. Comparing texts is what sorting costs, so once rows come in and are shown, every column's texts
// are ranked on a thread of their own, reading the same rows; a sort then orders the slots by rank, well under a
// frame. A sort asked for before the ranks are in compares the texts themselves: the order is the same either way.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "ui/FilmMarks.h"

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

    explicit FilmListModel(QObject* parent = nullptr);
    ~FilmListModel() override;
    FilmListModel(const FilmListModel&) = delete;
    FilmListModel& operator=(const FilmListModel&) = delete;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clear();  // the marks too
    // Marks by detail page address, over those already set; they follow their films through sorts.
    void setMarks(const QHash<QString, GridMark>& marks);
    QString markText(int row) const;
    // Appended at the end, unsorted, in one step; each row's slot is its place among the rows added since the
    // last clearing.
    void append(std::vector<FilmRow> rows);
    const FilmRow& row(int row) const
    {
        return *bySlot_.at(static_cast<std::size_t>(order_.at(static_cast<std::size_t>(row))));
    }
    const QString& text(int row, int column) const;

    // Equal texts keep their order. Selections and the current row follow their films.
    void sortRows(int column, Qt::SortOrder order);
    // The ranks of every row's texts are in: sorting compares no text.
    bool ranked() const { return ranks_[0].size() == bySlot_.size(); }

    using Batches = std::vector<std::shared_ptr<const std::vector<FilmRow>>>;
    // Each column's rank of every text, by slot: equal texts rank equal, and rank order is text order.
    using Ranks = std::array<std::vector<std::uint32_t>, kColumns>;

private:
    QVariant markData(int row, int role) const;
    void rankInBackground();
    // The rows' new order, stable: by rank when ranked, else by comparing texts.
    std::vector<int> sortedOrder(int column, Qt::SortOrder order) const;

    Batches batches_;                     // the rows as they came, one batch an append; never changed
    std::vector<const FilmRow*> bySlot_;  // every row, by slot
    std::vector<int> order_;              // the grid's order: the slot of each row
    Ranks ranks_;
    QHash<QString, GridMark> marks_;
    std::stop_source ranking_;  // the ranking under way, if any
    QTimer rankSoon_;
};

}  // namespace quenlix
