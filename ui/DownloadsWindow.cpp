/*
 * Shows aria2's downloads in a table that is kept current by polling. pollNow lists the downloads
 * and the stored records on a detached thread; listed feeds them through list_ into
 * DownloadsModel::show, and scheduleNext arms the single-shot timer_ for the next round. The flags
 * polling_ and again_ keep one listing in flight at a time and queue one more when news arrives
 * meanwhile. Pause, resume, remove and retry also run off the window thread and poll again when
 * they finish. Downloads that end may raise a desktop notification through EndedNotifier, and
 * failures while the window is hidden are reported through failedUnseen.
 */
#include "ui/DownloadsWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "jobs/DownloadTexts.h"
#include "jobs/FailureReason.h"
#include "ui/PlainText.h"

namespace quenlix {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// String literals here are read as UTF-8, so the Chinese texts come through intact.
QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

// Runs work on a thread of its own and hands its result to deliver on the window thread, unless receiver has
// gone by then. False when no thread could be had.
template <class Result>
bool RunOffWindow(QObject* receiver, std::function<Result()> work, std::function<void(Result)> deliver)
{
    // QPointer clears itself when receiver is destroyed, so the check below never calls into a
    // dead object.
    QPointer<QObject> alive(receiver);
    try {
        // std::thread throws std::system_error when no thread can be started; that case becomes
        // the false return.
        std::thread([alive, work = std::move(work), deliver = std::move(deliver)]() mutable {
            Result result = work();
            // Posted to the application object, which lives on the window thread, so deliver and
            // the liveness check both run there.
            QMetaObject::invokeMethod(QCoreApplication::instance(),
                                      [alive, deliver = std::move(deliver), result = std::move(result)]() mutable {
                                          if (alive) {
                                              deliver(std::move(result));
                                          }
                                      });
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// What a listing off the window thread brings back.
struct Listing {
    std::vector<Aria2Download> downloads;
    std::vector<DownloadRecord> records;
    // Set instead of the two lists when listing failed; it holds the reason shown in the status
    // label.
    std::optional<QString> failure;
};

struct ActionOutcome {
    // Number of gids the action did not complete; reason keeps the text of the last failure seen.
    std::size_t failed = 0;
    QString reason;
};

// QSettings group under which the window's geometry and column layout are kept between runs.
constexpr const char* kSettingsGroup = "downloads-window";

}  // namespace

int DownloadsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DownloadsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DownloadsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const DownloadRow& row = rowAt(index.row());
    // The raw permille, 0 to 1000, which ProgressDelegate uses as the bar's fill.
    if (role == Qt::UserRole && index.column() == Progress) {
        return row.permille();
    }
    if (role == Qt::TextAlignmentRole && (index.column() == Size || index.column() == Speed)) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Tooltips repeat the display text, so a clipped cell can still be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
    case Film:
        return Q(row.film);
    case FileName:
        return Q(row.fileName);
    case Size:
        return Q(SizeText(row.total));
    case Progress:
        // Permille to percent with one decimal; for example, 347 shows as 34.7%.
        return QString::number(row.permille() / 10.0, 'f', 1) + Q("%");
    case Speed:
        return Q(SpeedText(row.speed));
    case Remaining:
        return Q(RemainingText(row.remainingSeconds));
    case State:
        return Q(DownloadStateText(row));
    default:
        return {};
    }
}

QVariant DownloadsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // Titles in the same order as the columns data() switches on.
    static const char* const kTitles[] = {"影片", "文件名", "大小", "进度", "速度", "剩余时间", "状态"};
    return section >= 0 && section < ColumnCount ? Q(kTitles[section]) : QVariant();
}

void DownloadsModel::show(const std::vector<DownloadRow>& rows, const DownloadList::Update& update)
{
    // A reset replaces every row. Otherwise each index in update.changed is copied from rows at
    // the same position.
    if (update.reset) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    for (const std::size_t changed : update.changed) {
        const DownloadRow before = rows_[changed];
        rows_[changed] = rows[changed];
        // Only the cells whose text moved are repainted: a long list stays cheap while one row runs.
        int first = ColumnCount;
        int last = -1;
        for (int column = 0; column < ColumnCount; ++column) {
            const QModelIndex cell = index(static_cast<int>(changed), column);
            // A throwaway one-row model holding the old row, so the old text is computed by the
            // same data() as the new one.
            DownloadsModel old;
            old.rows_ = {before};
            if (old.data(old.index(0, column), Qt::DisplayRole) != data(cell, Qt::DisplayRole)) {
                first = std::min(first, column);
                last = column;
            }
        }
        // One signal covers the span from the first to the last moved column. For example, if only
        // Progress (3) and Remaining (5) moved, columns 3 to 5 are repainted.
        if (last >= 0) {
            emit dataChanged(index(static_cast<int>(changed), first), index(static_cast<int>(changed), last));
        }
    }
}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.minimum = 0;
    // The range matches the permille from Qt::UserRole, so 1000 fills the bar.
    bar.maximum = 1000;
    bar.progress = index.data(Qt::UserRole).toInt();
    bar.text = index.data(Qt::DisplayRole).toString();
    bar.textVisible = true;
    // Without the horizontal flag some styles lay the bar out upright and leave it empty.
    bar.state = option.state | QStyle::State_Horizontal;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
}

EndedNotifier::EndedNotifier(QObject* parent) : QObject(parent)
{
    // The signal is broadcast for every program's notifications; onAction acts only on ids this
    // object recorded.
    QDBusConnection::sessionBus().connect(Q("org.freedesktop.Notifications"), Q("/org/freedesktop/Notifications"),
                                          Q("org.freedesktop.Notifications"), Q("ActionInvoked"), this,
                                          SLOT(onAction(uint, QString)));
}

void EndedNotifier::notify(const DownloadRow& row)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;  // no desktop session: nothing to tell
    }
    const EndedNotice notice = EndedNoticeFor(row);
    // Only finished downloads offer the open-folder action; a failed one gets a notification
    // without actions.
    const bool complete = row.state == DownloadState::Complete;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Q("org.freedesktop.Notifications"), Q("/org/freedesktop/Notifications"),
                                       Q("org.freedesktop.Notifications"), Q("Notify"));
    const QStringList actions = complete ? QStringList{Q("open-folder"), Q("打开所在文件夹")} : QStringList{};
    // The body is plain text on every server: markup in a film's title is escaped, never laid out.
    QString body = Q(notice.body).toHtmlEscaped();
    // Notify's arguments in order: app name, id to replace (0 for a new one), icon, summary, body,
    // action id and label pairs, hints, and timeout (-1 leaves it to the server).
    call << Q("Quenlix") << 0u << Q("quenlix") << Q(notice.summary) << body << actions << QVariantMap{} << -1;
    const QString folder = Q(row.dir);
    // Sent asynchronously with a 5 s timeout, so the window thread never waits on the notification
    // server. The reply carries the id the server assigned.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folder, complete] {
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError() && complete) {
            // The folder is remembered only for a successful call about a completed download,
            // keyed by that id.
            folders_[reply.value()] = folder;
        }
        watcher->deleteLater();
    });
}

void EndedNotifier::onAction(uint id, const QString& action)
{
    const auto found = folders_.find(id);
    if (found != folders_.end() && action == Q("open-folder")) {
        // Ids that are not in folders_ belong to other notifications and are ignored.
        QDesktopServices::openUrl(QUrl::fromLocalFile(found->second));
    }
}

DownloadsWindow::DownloadsWindow(std::shared_ptr<Aria2Access> aria2, bool notifications, QWidget* parent)
    : QWidget(parent, Qt::Window),
      aria2_(std::move(aria2)),
      model_(new DownloadsModel(this))
{
    setObjectName(Q("DownloadsWindow"));
    setWindowTitle(Q("下载任务"));
    table = new QTableView(this);
    table->setObjectName(Q("tblDownloads"));
    table->setModel(model_);
    table->setItemDelegateForColumn(DownloadsModel::Progress, new ProgressDelegate(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    lblState = new QLabel(this);
    lblState->setObjectName(Q("lblState"));
    btnPause = new QPushButton(Q("暂停"), this);
    btnResume = new QPushButton(Q("继续"), this);
    btnRemove = new QPushButton(Q("删除"), this);
    btnRetry = new QPushButton(Q("重试"), this);
    btnOpenFolder = new QPushButton(Q("打开所在文件夹"), this);
    btnRemove->setToolTip(Q("从下载任务中删除，文件保留"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btnPause, btnResume, btnRemove, btnRetry, btnOpenFolder}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(table, 1);
    layout->addWidget(lblState);
    connect(btnPause, &QPushButton::clicked, this, [this] { act(DownloadAction::Pause); });
    connect(btnResume, &QPushButton::clicked, this, [this] { act(DownloadAction::Resume); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { act(DownloadAction::Remove); });
    connect(btnRetry, &QPushButton::clicked, this, &DownloadsWindow::retry);
    connect(btnOpenFolder, &QPushButton::clicked, this, &DownloadsWindow::openFolder);
    // The Delete key on the table removes the selection, as the button does.
    connect(new QShortcut(QKeySequence::Delete, table), &QShortcut::activated, this,
            [this] { act(DownloadAction::Remove); });
    if (notifications) {
        notifier_ = new EndedNotifier(this);
    }
    // Single shot: every poll schedules the next one itself, which keeps rounds from overlapping.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DownloadsWindow::pollNow);

    resize(820, 360);
    // Empty values on a first run leave the 820 x 360 size and the default columns.
    QSettings saved(Q("quenlix"), Q(kSettingsGroup));
    restoreGeometry(saved.value(Q("geometry")).toByteArray());
    table->horizontalHeader()->restoreState(saved.value(Q("columns")).toByteArray());
}

DownloadsWindow::~DownloadsWindow()
{
    // Triggers the token every worker was handed. A result that still arrives is dropped by the
    // QPointer check in RunOffWindow.
    stop_.request_stop();
}

void DownloadsWindow::remember() const
{
    QSettings saved(Q("quenlix"), Q(kSettingsGroup));
    saved.setValue(Q("geometry"), saveGeometry());
    saved.setValue(Q("columns"), table->horizontalHeader()->saveState());
}

void DownloadsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing lists at once instead of waiting for the timer.
    pollNow();
}

void DownloadsWindow::hideEvent(QHideEvent* event)
{
    // Saved before hiding. scheduleNext then picks the interval for a hidden window, which may
    // switch the timer off.
    remember();
    QWidget::hideEvent(event);
    scheduleNext();
}

void DownloadsWindow::pollNow()
{
    if (polling_) {
        again_ = true;  // one listing at a time; the one under way may have started before the news
        return;
    }
    // A pending timer is dropped, because this listing replaces it.
    timer_.stop();
    polling_ = true;
    const std::shared_ptr<Aria2Access> aria2 = aria2_;
    // Copies only, so the worker never touches this.
    const std::stop_token stop = stop_.get_token();
    const bool started = RunOffWindow<Listing>(
        this,
        [aria2, stop] {
            Listing listing;
            try {
                // An Aria2Error brings its own reason; any other exception shows the generic
                // unreachable text.
                listing.downloads = Aria2ListDownloads(aria2->endpoint(stop), stop);
                listing.records = aria2->records().all();
            } catch (const Aria2Error& error) {
                listing.failure = Q(Aria2Reason(error));
            } catch (const std::exception&) {
                listing.failure = Q(kAria2Unreachable);
            }
            return listing;
        },
        [this](Listing listing) {
            // Cleared before listed(), so its scheduleNext can arm the timer.
            polling_ = false;
            if (listing.failure) {
                unreachable(*listing.failure);
            } else {
                listed(listing.downloads, listing.records);
            }
        });
    // No thread could be had: the flag is cleared here, since no delivery will do it.
    if (!started) {
        polling_ = false;
        unreachable(Q("系统资源不足，无法开始任务"));
    }
}

void DownloadsWindow::listed(const std::vector<Aria2Download>& listing, const std::vector<DownloadRecord>& records)
{
    // apply reports whether to reset, which rows changed, and which downloads ended in this round.
    const DownloadList::Update update = list_.apply(listing, records, DownloadList::Clock::now());
    model_->show(list_.rows(), update);
    // Clears only a status that unreachable() left, either the bare text or that text plus the
    // full-width colon and a reason. Messages from actions stay.
    if (lblState->text() == Q(kAria2Unreachable) || lblState->text().startsWith(Q(kAria2Unreachable) + Q("："))) {
        lblState->clear();  // back again
    }
    std::vector<DownloadRow> failed;
    for (const DownloadEnded& ended : update.ended) {
        if (notifier_ != nullptr) {
            notifier_->notify(ended.row);
        }
        if (ended.row.state == DownloadState::Failed) {
            failed.push_back(ended.row);
        }
    }
    // While the window is shown its own table tells of the failure, so the signal is sent only
    // while it is hidden.
    if (!failed.empty() && !isVisible()) {
        emit failedUnseen(FailedUnseenText(failed));
    }
    scheduleNext();
}

void DownloadsWindow::follow(const std::vector<std::string>& gids)
{
    // The new gids are registered first, so the listing that follows can place them.
    list_.expect(gids);
    pollNow();
}

void DownloadsWindow::unreachable(const QString& reason)
{
    ShowPlainText(lblState, Q(kAria2Unreachable) + Q("：") + reason);
    // Tried again as if something were running, so that the window recovers by itself.
    if (isVisible()) {
        timer_.start(std::chrono::seconds(2));
    }
}

void DownloadsWindow::scheduleNext()
{
    if (polling_) {
        return;
    }
    // A poll requested while one was running starts right away, with a zero delay, instead of
    // after the usual interval.
    if (again_) {
        again_ = false;
        timer_.start(0);
        return;
    }
    const std::optional<std::chrono::milliseconds> wait = PollInterval(list_.anyActive(), isVisible());
    if (wait) {
        timer_.start(*wait);
    } else {
        timer_.stop();
    }
}

std::vector<DownloadRow> DownloadsWindow::selectedRows() const
{
    std::vector<DownloadRow> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        rows.push_back(model_->rowAt(index.row()));
    }
    return rows;
}

void DownloadsWindow::act(DownloadAction action)
{
    std::vector<std::string> gids;
    for (const DownloadRow& row : selectedRows()) {
        gids.push_back(row.gid);
    }
    if (gids.empty()) {
        ShowPlainText(lblState, Q("请先选择下载任务"));
        return;
    }
    const std::shared_ptr<Aria2Access> aria2 = aria2_;
    const std::stop_token stop = stop_.get_token();
    RunOffWindow<ActionOutcome>(
        this,
        [aria2, stop, action, gids] {
            ActionOutcome outcome;
            try {
                const std::vector<Aria2CallResult> results = Aria2Act(aria2->endpoint(stop), action, gids, stop);
                for (const Aria2CallResult& result : results) {
                    // Failures are counted per gid; the reason keeps the last one.
                    if (result.failed) {
                        ++outcome.failed;
                        outcome.reason = Q(ShownAria2Reply(result.error));
                    }
                }
                if (action == DownloadAction::Remove) {
                    // The stored records of every selected gid are forgotten once the calls
                    // return, whatever the individual results were.
                    aria2->records().forget(gids);
                }
            } catch (const Aria2Error& error) {
                // A failure of the whole call counts every selected gid as failed.
                outcome.failed = gids.size();
                outcome.reason = Q(Aria2Reason(error));
            } catch (const std::exception&) {
                outcome.failed = gids.size();
                outcome.reason = Q(kAria2Unreachable);
            }
            return outcome;
        },
        [this](const ActionOutcome& outcome) {
            if (outcome.failed > 0) {
                ShowPlainText(lblState,
                              QString::number(outcome.failed) + Q(" 个下载任务未能完成操作：") + outcome.reason);
            } else {
                lblState->clear();
            }
            // Polls after every action, so the table shows its effect without waiting for the
            // timer.
            pollNow();
        });
}

void DownloadsWindow::retry()
{
    std::vector<Aria2Download> failed;
    for (const DownloadRow& row : selectedRows()) {
        // Only failed rows are retried; any other rows in the selection are skipped.
        if (row.state == DownloadState::Failed) {
            Aria2Download download;
            download.gid = row.gid;
            download.dir = row.dir;
            download.uris = row.uris;
            failed.push_back(std::move(download));
        }
    }
    if (failed.empty()) {
        ShowPlainText(lblState, Q("请先选择失败的下载任务"));
        return;
    }
    const std::shared_ptr<Aria2Access> aria2 = aria2_;
    const std::stop_token stop = stop_.get_token();
    RunOffWindow<ActionOutcome>(
        this,
        [aria2, stop, failed] {
            ActionOutcome outcome;
            for (const Aria2Download& download : failed) {
                try {
                    // Each download is retried on its own, so one failure does not stop the rest.
                    // On success, the stored record moves from the old gid to the new one.
                    aria2->records().replaceGid(download.gid, Aria2Retry(aria2->endpoint(stop), download, stop));
                } catch (const Aria2Error& error) {
                    ++outcome.failed;
                    outcome.reason = Q(Aria2Reason(error));
                } catch (const std::exception&) {
                    ++outcome.failed;
                    outcome.reason = Q(kAria2Unreachable);
                }
            }
            return outcome;
        },
        [this](const ActionOutcome& outcome) {
            if (outcome.failed > 0) {
                ShowPlainText(lblState, Q("重试失败：") + outcome.reason);
            } else {
                lblState->clear();
            }
            pollNow();
        });
}

void DownloadsWindow::openFolder()
{
    const std::vector<DownloadRow> rows = selectedRows();
    // Only the first selected row is opened; a row with no folder counts as no selection.
    if (rows.empty() || rows.front().dir.empty()) {
        ShowPlainText(lblState, Q("请先选择下载任务"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(rows.front().dir)));
}

QString FailedUnseenText(const std::vector<DownloadRow>& failed)
{
    if (failed.empty()) {
        return {};
    }
    QString text = Q(EndedNoticeFor(failed.front()).summary);
    if (failed.size() > 1) {
        // For example, three failures give the first one's summary followed by （共 3 个下载失败）.
        text += Q("（共 %1 个下载失败）").arg(failed.size());
    }
    return text;
}

DownloadsWindow* ShowDownloadsWindow(QWidget* parent, std::shared_ptr<Aria2Access> aria2, bool notifications)
{
    // An existing direct child is reused, so repeated opens raise a single window; aria2 and
    // notifications are used only when one is created.
    auto* window = parent->findChild<DownloadsWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr) {
        window = new DownloadsWindow(std::move(aria2), notifications, parent);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace quenlix
