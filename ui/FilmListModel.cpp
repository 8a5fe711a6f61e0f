#include "ui/FilmListModel.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "ui/QtText.h"

namespace quenlix {

namespace {

struct Column {
    const char* header;
    Qt::Alignment alignment;
};

const std::array<Column, FilmListModel::kColumns> kColumnLook{{
    {"影片名称", Qt::AlignLeft | Qt::AlignVCenter},
    {"日期", Qt::AlignCenter},
    {"简介", Qt::AlignLeft | Qt::AlignVCenter},
}};

}  // namespace

int FilmListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FilmListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

const QString& FilmListModel::text(int row, int column) const
{
    const FilmRow& film = rows_.at(static_cast<std::size_t>(row));
    return column == 0 ? film.title : column == 1 ? film.date : film.intro;
}

QVariant FilmListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return text(index.row(), index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(kColumnLook.at(static_cast<std::size_t>(index.column())).alignment);
    }
    return {};
}

QVariant FilmListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return Q(kColumnLook.at(static_cast<std::size_t>(section)).header);
}

Qt::ItemFlags FilmListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;  // never editable
}

void FilmListModel::clear()
{
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    added_ = 0;
    endResetModel();
}

void FilmListModel::append(std::vector<FilmRow> rows)
{
    if (rows.empty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.reserve(rows_.size() + rows.size());
    for (FilmRow& film : rows) {
        film.slot = added_++;
        rows_.push_back(std::move(film));
    }
    endInsertRows();
}

void FilmListModel::sortRows(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumns) {
        return;
    }
    // Plain UTF-16 code unit order, case-sensitive; equal texts keep their order.
    std::vector<int> permutation(rows_.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    const auto key = [this, column](int row) -> const QString& { return text(row, column); };
    std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
        const int result = QString::compare(key(a), key(b), Qt::CaseSensitive);
        return order == Qt::AscendingOrder ? result < 0 : result > 0;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(rows_.size());
    std::vector<FilmRow> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t to = 0; to < permutation.size(); ++to) {
        newRowOf[static_cast<std::size_t>(permutation[to])] = static_cast<int>(to);
        sorted.push_back(std::move(rows_[static_cast<std::size_t>(permutation[to])]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        to << this->index(newRowOf.at(static_cast<std::size_t>(index.row())), index.column());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace quenlix
