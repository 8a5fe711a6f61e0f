// The downloads Quenlix sent, followed while they run: a window of its own beside the main one, with the actions
// on one or several rows and desktop notifications when a download ends.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <stop_token>
#include <vector>

#include "aria2/Aria2Access.h"
#include "aria2/DownloadList.h"

class QLabel;
class QPushButton;
class QTableView;

namespace quenlix {

class DownloadsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Film, FileName, Size, Progress, Speed, Remaining, State, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows after a listing: a reset only when rows came or went, else only the cells that changed.
    void show(const std::vector<DownloadRow>& rows, const DownloadList::Update& update);
    const DownloadRow& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

private:
    std::vector<DownloadRow> rows_;
};

// Draws the progress column as a bar.
class ProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Tells the desktop's notification service (org.freedesktop.Notifications) that a download ended. Without a
// service nothing is shown and nothing fails.
class EndedNotifier : public QObject {
    Q_OBJECT
public:
    explicit EndedNotifier(QObject* parent = nullptr);
    void notify(const DownloadRow& row);

private slots:
    void onAction(uint id, const QString& action);

private:
    std::map<uint, QString> folders_;  // notification id -> the folder its action opens
};

class DownloadsWindow : public QWidget {
    Q_OBJECT
public:
    DownloadsWindow(std::shared_ptr<Aria2Access> aria2, bool notifications, QWidget* parent = nullptr);
    ~DownloadsWindow() override;

    DownloadsModel* model() const { return model_; }
    QTableView* table;
    QLabel* lblState;  // "连接不到 aria2" and the outcome of an action
    QPushButton* btnPause;
    QPushButton* btnResume;
    QPushButton* btnRemove;
    QPushButton* btnRetry;
    QPushButton* btnOpenFolder;

    // Asks aria2 now, whatever the cadence (tests, and the window's first showing).
    void pollNow();
    // Follows downloads just sent, also while the window is closed, until they end.
    void follow(const std::vector<std::string>& gids);

signals:
    // Downloads failed while the window was closed: "下载失败：FILE — reason", for the main window's status line.
    void failedUnseen(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void listed(const std::vector<Aria2Download>& listing, const std::vector<DownloadRecord>& records);
    void unreachable(const QString& reason);
    void scheduleNext();
    void act(DownloadAction action);
    void retry();
    void openFolder();
    std::vector<DownloadRow> selectedRows() const;
    void remember() const;

    std::shared_ptr<Aria2Access> aria2_;
    DownloadsModel* model_;
    EndedNotifier* notifier_ = nullptr;
    DownloadList list_;
    QTimer timer_;
    bool polling_ = false;
    bool again_ = false;  // asked for while a listing was under way
    std::stop_source stop_;
};

// Shows the one downloads window of parent, making it the first time.
DownloadsWindow* ShowDownloadsWindow(QWidget* parent, std::shared_ptr<Aria2Access> aria2, bool notifications);

// What the status line says of downloads that failed unseen: the first one's notice, and how many when several.
QString FailedUnseenText(const std::vector<DownloadRow>& failed);

}  // namespace quenlix
