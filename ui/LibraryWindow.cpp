/*
 * Shows a searchable list of the film library. Each edit of the search field or change of the
 * filter calls refresh, which runs the library search in the background. searches_ numbers each
 * request, so only the latest answer reaches showFilms or showFailure. showFilms fills the four
 * columns and keeps the records in shown_, which is how linkOfRow maps a table row back to its
 * detail page. A right click emits rowMenuRequested with the selected rows' links, for the main
 * window to build its menu from.
 */
#include "ui/LibraryWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/BackgroundWork.h"
#include "ui/PlainText.h"

namespace quenlix {
namespace {

// ColumnCount sizes the table; the other values index its columns.
enum Column { TitleColumn, DateColumn, WhereColumn, MarkColumn, ColumnCount };

QString Text(const std::string& text)
{
    // The explicit size converts the whole string, not just up to a first zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Site text in one cell: shown as it is, and readable whole in its tooltip.
QTableWidgetItem* Cell(const QString& text, const QString& tip = {})
{
    auto* item = new QTableWidgetItem(text);
    // Selectable and enabled but not editable, so site text can be selected but never changed in
    // place.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Without a tip, the tooltip repeats the cell's own text.
    item->setToolTip(PlainToolTip(tip.isEmpty() ? text : tip));
    return item;
}

}  // namespace

// Sent and Copied show a label followed by the local minute; New and None give an empty string.
QString LibraryWindow::MarkText(const library::FilmRecord& film)
{
    const library::FilmMark mark = film.mark();
    switch (mark.kind) {
    case library::MarkKind::Sent:
        return QStringLiteral("已发送 ") + Text(library::LocalMinute(mark.time));
    case library::MarkKind::Copied:
        return QStringLiteral("已复制 ") + Text(library::LocalMinute(mark.time));
    case library::MarkKind::New:
    case library::MarkKind::None:
        break;
    }
    return {};
}

LibraryWindow::LibraryWindow(std::shared_ptr<library::FilmLibrary> library, QWidget* parent)
    : QWidget(parent, Qt::Window),
      library_(std::move(library)),
      search_(new QLineEdit(this)),
      filter_(new QComboBox(this)),
      table_(new QTableWidget(0, ColumnCount, this)),
      status_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("影片库"));
    search_->setPlaceholderText(QStringLiteral("在片名、简介和详情中查找"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(QStringLiteral("查找影片"));
    // The combo's indices 0, 1 and 2 must match the order of kFilters in refresh.
    filter_->addItems({QStringLiteral("全部"), QStringLiteral("已发送"), QStringLiteral("未发送")});
    filter_->setAccessibleName(QStringLiteral("发送筛选"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("片名"), QStringLiteral("日期"), QStringLiteral("来源"), QStringLiteral("标记")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    status_->setTextFormat(Qt::PlainText);

    auto* top = new QHBoxLayout;
    top->addWidget(search_, 1);
    top->addWidget(filter_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    resize(760, 480);

    // Every keystroke and every filter change starts a new search.
    connect(search_, &QLineEdit::textChanged, this, &LibraryWindow::refresh);
    connect(filter_, &QComboBox::currentIndexChanged, this, &LibraryWindow::refresh);
    // The links come from the selected rows, not from the row under the pointer. Nothing is
    // emitted when no row is selected. The position is mapped from the viewport to global
    // coordinates for the popup.
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QStringList links;
        for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
            links << linkOfRow(index.row());
        }
        if (!links.isEmpty()) {
            emit rowMenuRequested(links, table_->viewport()->mapToGlobal(at));
        }
    });
    // The first search is started while the window is being built.
    refresh();
}

void LibraryWindow::refresh()
{
    static constexpr library::SentFilter kFilters[] = {library::SentFilter::Any, library::SentFilter::Sent,
                                                       library::SentFilter::NotSent};
    // Typing "a" then "ab" quickly gives searches 1 and 2. If search 1 answers last, searches_ is
    // already 2, so its answer is dropped.
    const std::uint64_t search = ++searches_;
    // std::max guards against currentIndex() returning -1, which happens when the combo box has no
    // items.
    library::SearchQuery query{search_->text().toStdString(), kFilters[std::max(0, filter_->currentIndex())]};
    RunInBackground(
        this, [library = library_, query = std::move(query)](const std::stop_token&) { return library->search(query); },
        [this, search](const std::vector<library::FilmRecord>& films) {
            if (search == searches_) {
                showFilms(films);
            }
        },
        [this, search](const std::exception_ptr&) {
            if (search == searches_) {
                showFailure();
            }
        });
}

void LibraryWindow::showFailure()
{
    shown_.clear();
    table_->setRowCount(0);
    status_->setText(QStringLiteral("读取影片库失败"));
}

void LibraryWindow::showFilms(const std::vector<library::FilmRecord>& films)
{
    shown_ = films;
    // Resetting to zero rows first discards the old items before the table is sized for the new
    // list.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(shown_.size()));
    for (int row = 0; row < static_cast<int>(shown_.size()); ++row) {
        const library::FilmRecord& film = shown_[static_cast<std::size_t>(row)];
        const QString where = film.category  ? Text(*film.category)
                              : film.keyword ? QStringLiteral("搜索：") + Text(*film.keyword)
                                             : QString();
        // The title's tooltip adds the intro on a second line.
        table_->setItem(row, TitleColumn, Cell(Text(film.title), Text(film.title) + "\n" + Text(film.intro)));
        table_->setItem(row, DateColumn, Cell(Text(film.date)));
        table_->setItem(row, WhereColumn, Cell(where));
        QTableWidgetItem* mark = Cell(MarkText(film));
        mark->setData(Qt::AccessibleTextRole, MarkText(film));
        table_->setItem(row, MarkColumn, mark);
    }
    // The order shown is the order the search returns, described to the user as newest first.
    status_->setText(shown_.empty() ? QStringLiteral("没有找到影片")
                                    : QStringLiteral("显示 %1 部影片，最新的在前").arg(shown_.size()));
}

QString LibraryWindow::linkOfRow(int row) const
{
    // A row outside the shown films gives an empty address.
    if (row < 0 || row >= static_cast<int>(shown_.size())) {
        return {};
    }
    return Text(shown_[static_cast<std::size_t>(row)].link);
}

}  // namespace quenlix
