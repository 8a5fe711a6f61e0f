/*
 * Holds the grid's films as batches that never change once added, each row reached by slot, with
 * order_ mapping each grid row to a slot, so data() reads through order_ and a sort only permutes
 * slot numbers. append gives the new rows the next slots, drops any ranks and restarts a
 * zero-interval single-shot timer; its timeout ranks every column on a background thread from a
 * copy of the batch pointers. The result is kept only if no rows came or went meanwhile. sortRows
 * sorts by rank when ranked() holds, else by text, then moves persistent indexes to the new rows.
 * clear drops rows, ranks and marks together.
 */
#include "ui/FilmListModel.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>
#include <utility>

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

// Column 0 is the title, 1 the date, and any other value the intro.
const QString& TextOf(const FilmRow& film, int column)
{
    return column == 0 ? film.title : column == 1 ? film.date : film.intro;
}

// Each column's texts ranked, by slot. Runs on a thread of its own: the rows are only read.
FilmListModel::Ranks Rank(const FilmListModel::Batches& batches, const std::stop_token& stop)
{
    // Slots are handed out consecutively across batches in append order, so flattening the batches
    // in order puts each row at its own slot.
    std::vector<const FilmRow*> bySlot;
    for (const auto& batch : batches) {
        for (const FilmRow& film : *batch) {
            bySlot.push_back(&film);
        }
    }
    FilmListModel::Ranks ranks;
    for (int c = 0; c < FilmListModel::kColumns; ++c) {
        const auto textOf = [&bySlot, c](std::uint32_t slot) -> const QString& { return TextOf(*bySlot[slot], c); };
        std::vector<std::uint32_t> inTextOrder(bySlot.size());
        std::iota(inTextOrder.begin(), inTextOrder.end(), 0U);
        std::uint32_t compared = 0;
        std::sort(inTextOrder.begin(), inTextOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
            // The stop token is read only on every 4096th comparison, when the low 12 bits of the
            // count wrap to zero; throwing abandons the sort part-way.
            if ((++compared & 0xFFFU) == 0 && stop.stop_requested()) {
                throw std::runtime_error("ranking stopped");  // its rows are gone: nobody hears of it
            }
            return QString::compare(textOf(a), textOf(b), Qt::CaseSensitive) < 0;
        });
        std::vector<std::uint32_t> rankBySlot(bySlot.size());
        // Dense ranking: the rank rises only where a text differs from the one before, so equal
        // texts share a rank. Texts "b","a","b" in slots 0,1,2 sort to slots 1,0,2 and rank slot 1
        // as 0, slots 0 and 2 as 1.
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < inTextOrder.size(); ++i) {
            if (i > 0 && textOf(inTextOrder[i - 1]) != textOf(inTextOrder[i])) {
                ++rank;
            }
            rankBySlot[inTextOrder[i]] = rank;
        }
        ranks.at(static_cast<std::size_t>(c)) = std::move(rankBySlot);
    }
    return ranks;
}

}  // namespace

FilmListModel::FilmListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Restarting a pending zero-interval timer only reschedules it, so several appends before the
    // event loop runs lead to one ranking.
    rankSoon_.setSingleShot(true);
    rankSoon_.setInterval(0);
    connect(&rankSoon_, &QTimer::timeout, this, &FilmListModel::rankInBackground);
}

FilmListModel::~FilmListModel()
{
    // Rank checks this token while sorting, so a running ranking gives up rather than finishing
    // for a model that is gone.
    ranking_.request_stop();
}

int FilmListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int FilmListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

const QString& FilmListModel::text(int row, int column) const
{
    return TextOf(this->row(row), column);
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
    // Decoration, font and accessible text come from the film's mark, and only in the title
    // column.
    return index.column() == 0 ? markData(index.row(), role) : QVariant();
}

QVariant FilmListModel::markData(int row, int role) const
{
    const auto found = marks_.constFind(this->row(row).link);
    // A stored mark of kind None shows nothing.
    if (found == marks_.cend() || found->kind == library::MarkKind::None) {
        return {};
    }
    switch (role) {
    case Qt::DecorationRole:
        // A small swatch beside the title: seen at a glance without widening the fixed columns.
        return found->kind == library::MarkKind::Sent     ? QColor(0x2e, 0x7d, 0x32)
               : found->kind == library::MarkKind::Copied ? QColor(0x15, 0x65, 0xc0)
                                                          : QColor(0xef, 0x6c, 0x00);
    case Qt::FontRole: {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case Qt::AccessibleTextRole:
        // Reads as the title, a full-width comma, then the mark's text, such as "…，新影片".
        return text(row, 0) + Q("，") + found->text;
    default:
        return {};
    }
}

void FilmListModel::setMarks(const QHash<QString, GridMark>& marks)
{
    // Given addresses are added or replaced one by one; marks for other addresses stay until
    // clear().
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        marks_.insert(it.key(), it.value());
    }
    // Only the title column shows marks, so only it is signalled; with no rows there is no valid
    // range to signal.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    }
}

QString FilmListModel::markText(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return {};  // no row, no mark: the grid may be between two listings
    }
    // A missing address yields a default GridMark, whose text is empty.
    return marks_.value(this->row(row).link).text;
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
    // The ranking and the pending timer are stopped before the rows go, so none starts or runs on
    // for rows about to be dropped.
    ranking_.request_stop();
    rankSoon_.stop();
    beginResetModel();
    batches_.clear();
    bySlot_ = {};
    order_ = {};
    ranks_ = {};
    marks_.clear();
    endResetModel();
}

void FilmListModel::append(std::vector<FilmRow> rows)
{
    // Returning here avoids beginInsertRows with a last row before the first.
    if (rows.empty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (FilmRow& film : rows) {
        // A slot is the count of rows already held plus the row's place in this batch; with 50
        // rows held, the third new row gets slot 52. It is set now because the batch is const once
        // made.
        film.slot = static_cast<int>(bySlot_.size() + static_cast<std::size_t>(&film - rows.data()));
    }
    // Shared so that a ranking's copy of batches_ keeps these rows alive even after clear().
    auto batch = std::make_shared<const std::vector<FilmRow>>(std::move(rows));
    bySlot_.reserve(bySlot_.size() + batch->size());
    order_.reserve(order_.size() + batch->size());
    for (const FilmRow& film : *batch) {
        order_.push_back(film.slot);
        // The pointers stay valid because a batch's vector is never changed after this.
        bySlot_.push_back(&film);
    }
    batches_.push_back(std::move(batch));
    endInsertRows();
    // Once the rows are shown: the timer fires after the events already queued, the grid's repaint among them.
    ranking_.request_stop();  // its ranks would miss the new rows
    // Emptied ranks make ranked() false at once, so a sort before the new ranking arrives compares
    // texts.
    ranks_ = {};
    rankSoon_.start();
}

void FilmListModel::rankInBackground()
{
    // If a ranking starts at 100 rows and 20 more arrive, count stays 100 against 120 and the
    // stale ranks are dropped.
    const std::size_t count = bySlot_.size();
    ranking_ = RunInBackground(
        this, [batches = batches_](std::stop_token stop) { return Rank(batches, stop); },
        [this, count](Ranks ranks) {
            if (ranks[0].size() == count && count == bySlot_.size()) {
                ranks_ = std::move(ranks);
            }
        },
        [](const std::exception_ptr&) {});  // without ranks, sorting compares the texts
}

std::vector<int> FilmListModel::sortedOrder(int column, Qt::SortOrder order) const
{
    std::vector<int> permutation(order_.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    if (ranked()) {
        const std::vector<std::uint32_t>& rankBySlot = ranks_.at(static_cast<std::size_t>(column));
        // Each grid row's rank is gathered once, so the comparator does two lookups instead of two
        // text comparisons.
        std::vector<std::uint32_t> key(order_.size());
        for (std::size_t row = 0; row < order_.size(); ++row) {
            key[row] = rankBySlot[static_cast<std::size_t>(order_[row])];
        }
        // Descending flips the comparison, not the result, so equal keys keep their current grid
        // order in both directions.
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
    // permutation[to] is the old row now at to; newRowOf inverts it. Permutation [2,0,1] gives
    // newRowOf [1,2,0].
    std::vector<int> newRowOf(order_.size());
    std::vector<int> sorted(order_.size());
    for (std::size_t to = 0; to < permutation.size(); ++to) {
        const auto from = static_cast<std::size_t>(permutation[to]);
        newRowOf[from] = static_cast<int>(to);
        sorted[to] = order_[from];
    }
    order_ = std::move(sorted);
    // Moving persistent indexes between the two layout signals is what keeps the selection and
    // current row on their films.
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
