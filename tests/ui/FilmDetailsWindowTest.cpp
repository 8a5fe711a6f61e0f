// A film's details from the window (Enter, a double-click, the popup's first item) on real widgets (offscreen),
// sending only the checked files to a real aria2c that downloads from a real FTP server.
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/DownloadServers.h"
#include "library/FilmLibrary.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/ApplicationSetup.h"
#include "ui/FilmDetailsDialog.h"
#include "ui/FilmGrid.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

constexpr int kLongWait = 30'000;  // ms; conditions are waited for, this only ends a broken run
// Given both to the daemon and to the window's settings, so the window's RPC calls carry the
// secret this aria2 expects.
constexpr const char* kSecret = "details-secret";
// The fourth value of each Film below, 0 and 1, matches the pages 0.html and 1.html registered in
// this folder: three files for the first film and one for the second.
const std::string kDetailFolder = "/html/game/pc/20240101/";
// The status text OpenWindowOn waits for before it returns the window.
const char* kGamesLoaded = "【游戏下载】分类内容获取成功！";

// Centre of the row's first cell, in viewport coordinates, which is where mouse events to the grid
// must go.
QPoint RowCenter(FilmGrid* grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

// Press, release, double-click, release: the events a double-click delivers to the grid.
void DoubleClick(FilmGrid* grid, int row)
{
    const QPoint at = RowCenter(grid, row);
    // mouseClick gives the press and release; the double-click and its release are then sent by
    // hand, with the global position mapped from the viewport.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    const QPointF global = grid->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid->viewport(), &twice);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(grid->viewport(), &release);
}

}  // namespace

// FTP files are made once, but init gives each test its own aria2, configuration folder, site and
// window, and cleanup drops them.
class FilmDetailsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FtpServer> ftp_;
    std::unique_ptr<Aria2Daemon> aria2_;
    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<TemporaryFolder> config_;
    std::unique_ptr<TForm1> window_;
    std::vector<std::string> files_;  // the first film's three files

    FilmDetailsDialog* openDialog() const
    {
        // Dialogs are children of the window; the result is null when none or more than one is
        // open.
        const auto dialogs = window_->findChildren<FilmDetailsDialog*>();
        return dialogs.size() == 1 ? dialogs.front() : nullptr;
    }

    // The one dialog open, once its page came; null when none or several are open.
    FilmDetailsDialog* waitForDialog(int files) const
    {
        if (!QTest::qWaitFor([&] { return openDialog() != nullptr; }, kLongWait)) {
            return nullptr;
        }
        FilmDetailsDialog* dialog = openDialog();
        // Ready only once the list holds the expected number of files; otherwise the result is
        // null.
        return QTest::qWaitFor([&] { return dialog->filesView->topLevelItemCount() == files; }, kLongWait) ? dialog
                                                                                                           : nullptr;
    }

    // Expects one dialog to be open, since it dereferences openDialog(). A closed dialog that is
    // still a child of the window keeps the wait going until it is gone.
    bool closeDialog() const
    {
        openDialog()->close();
        return QTest::qWaitFor([&] { return window_->findChildren<FilmDetailsDialog*>().isEmpty(); }, kLongWait);
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        PrepareApplication(*qApp);
        ftp_ = std::make_unique<FtpServer>();
        for (const char* name : {"a.1080p.mkv", "a.720p.mkv", "a.480p.mkv"}) {
            files_.push_back(ftp_->root() + "/films/" + name);
            // TestFileBytes gives each address its own content, which waitForFiles later checks
            // against what aria2 wrote.
            ftp_->serve(files_.back(), TestFileBytes(files_.back()));
        }
    }

    void init()
    {
        // A new daemon per test, so aria2's lists hold only this test's sends.
        aria2_ = std::make_unique<Aria2Daemon>(kSecret);
        config_ = std::make_unique<TemporaryFolder>();
        server_ = std::make_unique<FixtureServer>();
        server_->on("/version.html", VersionPage("1.1.0.0"));
        server_->on(kDetailFolder + "0.html", SitePage(DetailPage(files_)));
        server_->on(kDetailFolder + "1.html", SitePage(DetailPage({ftp_->root() + "/films/b.mkv"})));
        const std::vector<Film> films{{"影片零", "2024-01-01", "三个文件", 0, kDetailFolder},
                                      {"影片一", "2024-01-02", "一个文件", 1, kDetailFolder}};
        server_->on("/html/game/list_19_1.html", SitePage(CategoryPage(films, 1)));
        // Null when the window never reached the loaded status, which QVERIFY turns into a
        // failure.
        window_ = OpenWindowOn(*server_, kGamesLoaded);
        QVERIFY(window_ != nullptr);
        Settings settings = Settings::Compiled();
        settings.siteRoot = server_->root();
        settings.aria2Rpc = aria2_->rpc();
        settings.aria2Secret = kSecret;
        // The configuration file lies in config_, which is where windows.ini is later looked for.
        window_->useSettings(settings, (config_->path() / "quenlix.conf").string());
    }

    void cleanup()
    {
        // The window goes first, before the site and the aria2 it was pointed at.
        window_.reset();
        server_.reset();
        aria2_.reset();
        config_.reset();
    }

    void enterDoubleClickAndTheFirstMenuItemOpenTheCurrentFilm()
    {
        // The details action must be the popup's first item.
        QCOMPARE(window_->pm1->actions().first(), window_->mniDetails);
        QCOMPARE(window_->mniDetails->text(), U("影片详情…"));
        FilmGrid* grid = window_->NextGrid1;

        // The click selects row 0, then Return opens it from the keyboard.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowCenter(grid, 0));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        FilmDetailsDialog* dialog = waitForDialog(3);
        QVERIFY(dialog != nullptr);
        // A page without labelled fields shows the grid's title and intro.
        QCOMPARE(dialog->fieldsView->toPlainText(), U("影片零\n三个文件"));
        QVERIFY(closeDialog());

        DoubleClick(grid, 1);
        dialog = waitForDialog(1);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->fieldsView->toPlainText(), U("影片一\n一个文件"));
        QVERIFY(closeDialog());

        window_->mniDetails->trigger();  // the double-click left row 1 selected
        QVERIFY(waitForDialog(1) != nullptr);
        QVERIFY(closeDialog());
        // The dialog's size is kept beside the settings.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(config_->path() / "windows.ini"), kLongWait);
    }

    void onlyTheCheckedFilesReachAria2()
    {
        FilmGrid* grid = window_->NextGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowCenter(grid, 0));
        // Enter, unlike Return in the previous test, must also open the selected film.
        QTest::keyClick(grid, Qt::Key_Enter);
        FilmDetailsDialog* dialog = waitForDialog(3);
        QVERIFY(dialog != nullptr);
        dialog->filesView->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(dialog->btnSend, Qt::LeftButton);
        // Rows 0 and 2 are checked, so two tasks are sent.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->statusLabel->text(), U("已发送 2 个下载任务到 aria2"), kLongWait);

        // A download that ends between two calls shows in both lists: each counts once by its GID.
        std::map<std::string, std::string> byGid;
        for (const std::string& list : {aria2_->call("aria2.tellActive"), aria2_->call("aria2.tellStopped", "[0, 100]"),
                                        aria2_->call("aria2.tellWaiting", "[0, 100]")}) {
            for (const auto& download : nlohmann::json::parse(list)) {
                byGid[download["gid"].get<std::string>()] = download["files"][0]["uris"][0]["uri"].get<std::string>();
            }
        }
        std::vector<std::string> uris;
        for (const auto& [gid, uri] : byGid) {
            uris.push_back(uri);
        }
        // The GID order is arbitrary, so both lists are sorted, and the JSON dump makes any
        // mismatch readable.
        std::sort(uris.begin(), uris.end());
        std::vector<std::string> expected{files_[0], files_[2]};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(QString::fromStdString(nlohmann::json(uris).dump()),
                 QString::fromStdString(nlohmann::json(expected).dump()));
        // The two checked files must be downloaded with their exact contents, and the unchecked
        // 720p file must not be required.
        QVERIFY(
            aria2_->waitForFiles({{"a.1080p.mkv", TestFileBytes(files_[0])}, {"a.480p.mkv", TestFileBytes(files_[2])}},
                                 std::chrono::milliseconds(kLongWait)));
    }

    void copiesAndSendsFromTheDialogAreKeptAndAResendAsksFirst()
    {
        window_->useLibrary((config_->path() / "library.sqlite3").string());
        // The library is ready only some time after useLibrary, so it is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(window_->filmLibrary() != nullptr, kLongWait);
        window_->scF5Activated();  // the listing again, now recorded
        FilmGrid* grid = window_->NextGrid1;
        // Once recorded, the first film is marked 新影片.
        QTRY_COMPARE_WITH_TIMEOUT(grid->markText(0), U("新影片"), kLongWait);
        library::FilmLibrary& library = *window_->filmLibrary();
        const std::string page = server_->url(kDetailFolder + "0.html");

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowCenter(grid, 0));
        QTest::keyClick(grid, Qt::Key_Enter);
        FilmDetailsDialog* dialog = waitForDialog(3);
        QVERIFY(dialog != nullptr);
        QTest::mouseClick(dialog->btnCopy, Qt::LeftButton);
        // A copy changes the row's mark to one starting with "已复制 ".
        QTRY_VERIFY_WITH_TIMEOUT(grid->markText(0).startsWith(U("已复制 ")), kLongWait);

        dialog->filesView->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(dialog->btnSend, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(grid->markText(0).startsWith(U("已发送 ")), kLongWait);
        QCOMPARE(dialog->statusLabel->text(), U("已发送 2 个下载任务到 aria2"));
        // Kept under the film's detail page: what was copied, and what aria2 took with its GIDs.
        std::vector<library::HandOffRecord> copies;
        std::vector<library::HandOffRecord> sends;
        // Films are ignored; copies and sends are gathered separately.
        library.exportAll([](const library::FilmRecord&) {},
                          [&](const library::HandOffRecord& copy) { copies.push_back(copy); },
                          [&](const library::HandOffRecord& send) { sends.push_back(send); });
        QCOMPARE(copies.size(), 1u);
        QCOMPARE(copies[0].link, page);
        // The copy came while all three files were still checked.
        QCOMPARE(copies[0].addresses, files_);
        QCOMPARE(sends.size(), 1u);
        QCOMPARE(sends[0].link, page);
        QCOMPARE(sends[0].addresses, (std::vector<std::string>{files_[0], files_[2]}));
        QCOMPARE(sends[0].gids.size(), 2u);
        // Two GIDs, non-empty and distinct, one per sent file.
        QVERIFY(!sends[0].gids[0].empty() && sends[0].gids[0] != sends[0].gids[1]);

        // Sending again asks first, over the dialog: no sends nothing, yes sends what aria2 does not hold, which
        // here is nothing: a resend is never a second copy of the same files.
        for (const auto reply : {QMessageBox::No, QMessageBox::Yes}) {
            QTest::mouseClick(dialog->btnSend, Qt::LeftButton);
            QMessageBox* box = nullptr;
            // The question box is a child of the dialog; it is polled for until it is visible.
            QTRY_VERIFY_WITH_TIMEOUT((box = dialog->findChild<QMessageBox*>()) != nullptr && box->isVisible(),
                                     kLongWait);
            // mid(4) drops the mark's first four characters, "已发送 ", keeping the rest for the
            // question.
            QCOMPARE(box->text(), U("《影片零》已于 ") + grid->markText(0).mid(4) + U(" 发送过，再次发送？"));
            // The send button stays disabled while the question is open.
            QVERIFY(!dialog->btnSend->isEnabled());
            QTest::mouseClick(box->button(reply), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->btnSend->isEnabled() && dialog->findChild<QMessageBox*>() == nullptr,
                                     kLongWait);
        }
        // After Yes, neither file is sent again because aria2 already holds both.
        QCOMPARE(dialog->statusLabel->text(), U("已发送 0 个下载任务，2 个已在下载任务中"));
        library.flush();
        // After the flush, the resend that sent nothing still leaves the send count at one.
        QCOMPARE(library.stats().sends, 1);
    }
};

QTEST_MAIN(FilmDetailsWindowTest)
#include "FilmDetailsWindowTest.moc"
