// The film library in the window on real widgets (offscreen) and a real SQLite file: the grid's marks after a
// load, a copy and a send, the question before a resend, the library window's search and popup, and clearing.
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/DownloadServers.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/ApplicationSetup.h"
#include "ui/FilmGrid.h"
#include "ui/LibraryWindow.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

constexpr int kLongWait = 30'000;  // ms; conditions are waited for, this only ends a broken run
// The same secret is given to the aria2 daemon in init() and to the window's settings as
// aria2Secret, so the window's RPC calls carry the secret the daemon was started with.
constexpr const char* kSecret = "library-secret";
// Detail pages are served under this folder, and the search results point both films at it, so
// film N's page is kFolder + "N.html". For example, film 0's page is
// "/html/gndy/dyzz/20240301/0.html", whose fetches the resend test counts.
const std::string kFolder = "/html/gndy/dyzz/20240301/";

QPoint RowCenter(FilmGrid* grid, int row)
{
    // Returns the centre of the row's first cell in viewport coordinates. Mouse clicks on the
    // viewport and the help event both expect that frame.
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

// The tooltip the grid shows over a row's title.
QString TitleToolTip(FilmGrid* grid, int row)
{
    const QPoint at = RowCenter(grid, row);
    // The help event carries both the viewport-local point and its global mapping, the pair a
    // tooltip event needs.
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    // Reads whatever tooltip Qt shows right after the event has been handled.
    return QToolTip::text();
}

QMessageBox* OpenQuestion(const QWidget& window)
{
    // Only a visible box counts, so a question now waiting is told apart from any other
    // QMessageBox child of the window.
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Typed one character at a time, as an input method hands Chinese text over.
void Type(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        // Only presses are sent, with Qt::Key_unknown and the character as the event's text, so
        // the field takes the text and no key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

}  // namespace

// Each test gets a fresh aria2 daemon, fixture server, temporary folder and window from init(),
// which cleanup() destroys. The FTP server serving the two film files is made once in
// initTestCase() and kept for all tests.
class FilmLibraryWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FtpServer> ftp_;
    std::unique_ptr<Aria2Daemon> aria2_;
    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<TemporaryFolder> folder_;
    std::unique_ptr<TForm1> window_;

    // For example, film 1 gives ftp_->root() + "/lib/1.mkv". The same address is served by the FTP
    // server and put on that film's detail page.
    std::string addressOf(int film) const { return ftp_->root() + "/lib/" + std::to_string(film) + ".mkv"; }
    FilmGrid* grid() const { return window_->NextGrid1; }

    // Rows selected by clicks, top to bottom.
    void select(std::initializer_list<int> rows)
    {
        // The first row is clicked without modifiers, which replaces the selection; later rows use
        // Ctrl to add to it. So select({0, 1}) leaves both rows selected.
        bool first = true;
        for (const int row : rows) {
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, first ? Qt::KeyboardModifiers{} : Qt::ControlModifier,
                              RowCenter(grid(), row));
            first = false;
        }
    }

    // Searches; the two films come back.
    bool search()
    {
        // Any target the server has no handler for gets the two-film search page, so this keyword
        // is not checked by the server.
        window_->edtSerach->setText(U("影片"));
        window_->btnSerachClick();
        // True only when the status names the search and both films are in the grid.
        return WaitForStatus(*window_, "【搜索：影片】第 1 页") && grid()->rowCount() == 2;
    }

    std::size_t downloadsInAria2() const
    {
        // A download that ends between two calls shows in both lists: each counts once by its GID.
        std::map<std::string, int> byGid;
        for (const std::string& list : {aria2_->call("aria2.tellActive"), aria2_->call("aria2.tellStopped", "[0, 100]"),
                                        aria2_->call("aria2.tellWaiting", "[0, 100]")}) {
            for (const auto& download : nlohmann::json::parse(list)) {
                // The map serves as a set; the stored value is never read.
                byGid[download["gid"].get<std::string>()] = 1;
            }
        }
        return byGid.size();
    }

private slots:
    void initTestCase()
    {
        // Without this, destroying each test's window, the last one open, could make the
        // application quit between tests.
        QApplication::setQuitOnLastWindowClosed(false);
        PrepareApplication(*qApp);
        ftp_ = std::make_unique<FtpServer>();
        for (int film = 0; film < 2; ++film) {
            ftp_->serve(addressOf(film), TestFileBytes(addressOf(film)));
        }
    }

    void init()
    {
        // A fresh daemon per test, so downloadsInAria2() sees only the downloads this test sent.
        aria2_ = std::make_unique<Aria2Daemon>(kSecret);
        folder_ = std::make_unique<TemporaryFolder>();
        server_ = std::make_unique<FixtureServer>();
        // This version page lets the window pass its version check. The games list is empty, which
        // is what init() waits for before searching.
        server_->on("/version.html", VersionPage("1.1.0.0"));
        server_->on("/html/game/list_19_1.html", SitePage(CategoryPage({}, 1)));
        for (int film = 0; film < 2; ++film) {
            server_->on(kFolder + std::to_string(film) + ".html", SitePage(DetailPage({addressOf(film)})));
        }
        // Every other target, including the search request, answers with the same two films,
        // numbered 0 and 1 under kFolder.
        server_->onAny([](const std::string&) {
            return SitePage(SearchPage(
                {{"影片零", "2024-03-01", "第一部", 0, kFolder}, {"影片一", "2024-03-02", "第二部", 1, kFolder}}, 1));
        });
        window_ = std::make_unique<TForm1>(SettingsFor(*server_));
        window_->setBrowserOpener([](const QString&) {});
        window_->setQuitAction([] {});
        // The library lives in the test's temporary folder, so each test starts with an empty
        // library. That is why the first load marks films as new.
        window_->useLibrary((folder_->path() / "library.sqlite3").string());
        // The compiled defaults are overridden with this test's site root and aria2 address, and
        // the config file is kept in the temporary folder.
        Settings settings = Settings::Compiled();
        settings.siteRoot = server_->root();
        settings.aria2Rpc = aria2_->rpc();
        settings.aria2Secret = kSecret;
        window_->useSettings(settings, (folder_->path() / "quenlix.conf").string());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The library is waited for before anything is checked against it. The empty games list
        // must be shown before the search starts, so the search's status is not mixed up with the
        // start-up load.
        QTRY_VERIFY_WITH_TIMEOUT(window_->filmLibrary() != nullptr, kLongWait);
        QTRY_VERIFY_WITH_TIMEOUT(StatusText(*window_) == U("【游戏下载】第 1 页没有影片"), kLongWait);
        QVERIFY(search());
    }

    void cleanup()
    {
        // The window goes first, before the server, daemon and folder holding its library file
        // that it was set up to use.
        window_.reset();
        server_.reset();
        aria2_.reset();
        folder_.reset();
    }

    void marksShowNewThenCopiedThenSent()
    {
        // The first load into an empty library records both films as new.
        QTRY_COMPARE_WITH_TIMEOUT(grid()->markText(0), U("新影片"), kLongWait);
        const QModelIndex title = grid()->model()->index(0, 0);
        QVERIFY(title.data(Qt::DecorationRole).isValid());
        QVERIFY(title.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(title.data(Qt::AccessibleTextRole).toString(), U("影片零，新影片"));

        // Loaded again: no longer new, and unmarked.
        window_->scF5Activated();
        QVERIFY(WaitForStatus(*window_, "【搜索：影片】第 1 页"));
        QTRY_VERIFY_WITH_TIMEOUT(
            grid()->rowCount() == 2 && grid()->model()->index(0, 0).data(Qt::AccessibleTextRole).isNull(), kLongWait);
        QVERIFY(grid()->markText(0).isEmpty());

        select({0});
        window_->N2->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(grid()->markText(0).startsWith(U("已复制 ")), kLongWait);

        select({0});
        window_->N3->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(grid()->markText(0).startsWith(U("已发送 ")), kLongWait);
        // Matches, for example, "已发送 2024-03-01 09:05": the prefix, a date and a time to the
        // minute.
        const QRegularExpression sent(U("^已发送 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
        QVERIFY(sent.match(grid()->markText(0)).hasMatch());
        QCOMPARE(ToolTipAsShown(TitleToolTip(grid(), 0)), grid()->markText(0));
        // Copying after a send leaves it marked sent.
        window_->N2->trigger();
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        // The library keys the sent time by the detail page's full URL on the fixture server.
        QVERIFY(window_->filmLibrary()->sentAt(server_->url(kFolder + "0.html")));
        QTRY_VERIFY_WITH_TIMEOUT(grid()->markText(0).startsWith(U("已发送 ")), kLongWait);
    }

    void aResendAsksOnceNoSendsNothing()
    {
        select({0});
        window_->N3->trigger();
        QVERIFY(WaitForStatus(*window_, "已发送 1 个下载任务到 aria2"));
        QTRY_VERIFY_WITH_TIMEOUT(grid()->markText(0).startsWith(U("已发送 ")), kLongWait);
        const std::string firstPage = kFolder + "0.html";
        // One fetch of film 0's detail page so far. The later counts show which answers fetched it
        // again.
        QCOMPARE(CountRequests(*server_, firstPage), 1);

        window_->N3->trigger();
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = OpenQuestion(*window_)) != nullptr, kLongWait);
        // Dropping the prefix and its space with mid(4) leaves the timestamp. For example, "已发送
        // 2024-03-01 09:05" gives "2024-03-01 09:05", which the question must quote.
        QCOMPARE(box->text(), U("《影片零》已于 ") + grid()->markText(0).mid(4) + U(" 发送过，再次发送？"));
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);

        // Both films, one sent before: one question naming it; yes sends both, and aria2, which still has the
        // first film's download, is not given it twice.
        select({0, 1});
        window_->N3->trigger();
        QTRY_VERIFY_WITH_TIMEOUT((box = OpenQuestion(*window_)) != nullptr, kLongWait);
        QVERIFY(box->text().startsWith(U("《影片零》")));
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, "已发送 1 个下载任务，1 个已在下载任务中"));
        // From 1 to 2: only the yes fetched film 0's page again.
        QCOMPARE(CountRequests(*server_, firstPage), 2);  // the "no" fetched nothing
        // Film 0's download already in aria2 plus film 1's new one makes two distinct GIDs.
        QCOMPARE(downloadsInAria2(), 2u);

        QTRY_VERIFY_WITH_TIMEOUT(grid()->markText(1).startsWith(U("已发送 ")), kLongWait);
        window_->N3->trigger();
        QTRY_VERIFY_WITH_TIMEOUT((box = OpenQuestion(*window_)) != nullptr, kLongWait);
        // With every selected film sent before, the question gives a count instead of a title.
        QCOMPARE(box->text(), U("2 部影片已发送过，再次发送？"));
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        QCOMPARE(CountRequests(*server_, firstPage), 2);

        // Copying never asks.
        window_->N2->trigger();
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        QVERIFY(OpenQuestion(*window_) == nullptr);
    }

    void theLibraryWindowFindsByOneCharacterItsMenuCopiesAndClearingEmptiesIt()
    {
        // Film 1's new mark shows that the search from init() has been recorded in the library.
        QTRY_COMPARE_WITH_TIMEOUT(grid()->markText(1), U("新影片"), kLongWait);  // the search is recorded
        window_->activateWindow();
        // Ctrl+L goes to the main window. The next lines expect it to have made and shown the
        // library window.
        QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier);
        LibraryWindow* library = window_->libraryWindow();
        QVERIFY(library != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(library->isVisible(), kLongWait);
        QTRY_COMPARE_WITH_TIMEOUT(library->results()->rowCount(), 2, kLongWait);

        // One character typed as key presses is enough to narrow the two results to film 0.
        Type(library->searchField(), U("零"));
        QTRY_COMPARE_WITH_TIMEOUT(library->results()->rowCount(), 1, kLongWait);
        QCOMPARE(library->results()->item(0, 0)->text(), U("影片零"));

        library->results()->selectRow(0);
        // Clearing the clipboard first means the comparison below can only pass on text written by
        // this copy.
        QApplication::clipboard()->clear();
        // The signal is emitted directly at (5, 5), inside the selected first row, instead of
        // sending a right click.
        emit library->results()->customContextMenuRequested(QPoint(5, 5));
        QMenu* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr,
                                 kLongWait);
        QCOMPARE(menu->actions().size(), 3);
        menu->actions().first()->trigger();
        menu->close();
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        // The copied text is film 0's FTP address followed by "\r\n".
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(addressOf(0) + "\r\n"));
        // The copy reaches the library window's marks too.
        QTRY_VERIFY_WITH_TIMEOUT(library->results()->item(0, 3)->text().startsWith(U("已复制 ")), kLongWait);
        QTRY_VERIFY_WITH_TIMEOUT(grid()->markText(0).startsWith(U("已复制 ")), kLongWait);

        window_->mniClearLibrary->trigger();
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = OpenQuestion(*window_)) != nullptr, kLongWait);
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, "影片库已清除"));
        // After clearing, the library reports zero films.
        QCOMPARE(window_->filmLibrary()->stats().films, 0);
        // Emptying the search field makes the library window list again, and it now finds nothing.
        library->searchField()->clear();
        QTRY_COMPARE_WITH_TIMEOUT(library->statusLabel()->text(), U("没有找到影片"), kLongWait);
        QCOMPARE(library->results()->rowCount(), 0);
        QVERIFY(grid()->markText(0).isEmpty());
    }
};

QTEST_MAIN(FilmLibraryWindowTest)
#include "FilmLibraryWindowTest.moc"
