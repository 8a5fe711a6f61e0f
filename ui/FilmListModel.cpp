#include "ui/FilmListModel.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>

#include "ui/BackgroundWork.h"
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

// Each column's texts ranked, by slot.
FilmListModel::Ranks Rank(const std::array<std::vector<QString>, FilmListModel::kColumns>& texts,
                          const std::stop_token& stop)
{
    FilmListModel::Ranks ranks;
    for (std::size_t c = 0; c < texts.size() && !stop.stop_requested(); ++c) {
        const std::vector<QString>& column = texts.at(c);
        std::vector<std::uint32_t> bySlot(column.size());
        std::vector<std::uint32_t> inTextOrder(column.size());
        std::iota(inTextOrder.begin(), inTextOrder.end(), 0U);
        std::uint32_t compared = 0;
        std::sort(inTextOrder.begin(), inTextOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
            if ((++compared & 0xFFFU) == 0 && stop.stop_requested()) {
                throw std::runtime_error("ranking stopped");  // its rows are gone: nobody hears of it
            }
            return QString::compare(column[a], column[b], Qt::CaseSensitive) < 0;
        });
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < inTextOrder.size(); ++i) {
            if (i > 0 && column[inTextOrder[i - 1]] != column[inTextOrder[i]]) {
                ++rank;
            }
            bySlot[inTextOrder[i]] = rank;
        }
        ranks.bySlot.at(c) = std::move(bySlot);
    }
    return ranks;
}

}  // namespace

FilmListModel::FilmListModel(QObject* parent) : QAbstractTableModel(parent)
{
    rankSoon_.setSingleShot(true);
    rankSoon_.setInterval(0);
    connect(&rankSoon_, &QTimer::timeout, this, &FilmListModel::rankInBackground);
}

FilmListModel::~FilmListModel()
{
    ranking_.request_stop();
}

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
    ranking_.request_stop();
    rankSoon_.stop();
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    added_ = 0;
    ranks_ = {};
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
    // Once the rows are shown: the timer fires after the events already queued, the grid's repaint among them.
    ranking_.request_stop();  // its ranks would miss the new rows
    rankSoon_.start();
}

void FilmListModel::rankInBackground()
{
    // The texts are shared, not copied: the rows' own texts never change.
    std::array<std::vector<QString>, kColumns> texts;
    for (int c = 0; c < kColumns; ++c) {
        texts.at(static_cast<std::size_t>(c)).resize(rows_.size());
    }
    for (const FilmRow& film : rows_) {
        const auto slot = static_cast<std::size_t>(film.slot);
        texts[0][slot] = film.title;
        texts[1][slot] = film.date;
        texts[2][slot] = film.intro;
    }
    const std::size_t count = rows_.size();
    ranking_ = RunInBackground(
        this, [texts = std::move(texts)](std::stop_token stop) { return Rank(texts, stop); },
        [this, count](Ranks ranks) {
            if (ranks.size() == count && count == rows_.size()) {
                ranks_ = std::move(ranks);
            }
        },
        [](const std::exception_ptr&) {});  // without ranks, sorting compares the texts
}

std::vector<int> FilmListModel::sortedOrder(int column, Qt::SortOrder order) const
{
    std::vector<int> permutation(rows_.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    if (ranked()) {
        const std::vector<std::uint32_t>& rankBySlot = ranks_.bySlot.at(static_cast<std::size_t>(column));
        std::vector<std::uint32_t> key(rows_.size());
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            key[row] = rankBySlot[static_cast<std::size_t>(rows_[row].slot)];
        }
        std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
            const std::uint32_t left = key[static_cast<std::size_t>(a)];
            const std::uint32_t right = key[static_cast<std::size_t>(b)];
            return ascending ? left < right : left > right;
        });
        return permutation;
    }
    // Plain UTF-16 code unit order, case-sensitive; equal texts keep their order.
    std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
        const int result = QString::compare(text(a, column), text(b, column), Qt::CaseSensitive);
        return ascending ? result < 0 : result > 0;
    });
    return permutation;
}

void FilmListModel::sortRows(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumns) {
        return;
    }
    const std::vector<int> permutation = sortedOrder(column, order);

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
