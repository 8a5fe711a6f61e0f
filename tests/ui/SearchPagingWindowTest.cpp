// A search's result turned page by page in the window: the page box follows the result's own pager, a typed
// page loads on Enter, and a category pick hands the page box back to the categories.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>

#include "tests/ui/WindowFixtures.h"
#include "ui/FilmGrid.h"
#include "ui/PageSpinner.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

const char* kGamesLoaded = "【游戏下载】分类内容获取成功！";
// The pager's addresses carry parameters of their own around the page number, as the site's do.
const std::string kPagerPrefix = "/plus/search.php?keyword=%D0%C7&PageNo=";
const std::string kPagerSuffix = "&pagesize=25";

std::string PagerAnchor(int page, const char* text)
{
    // The pager link escapes "&" as "&amp;", so once the page is parsed the window asks for
    // kPagerPrefix + page + kPagerSuffix; for page 2 that is "...PageNo=2&pagesize=25", which the
    // server's pager branch matches.
    return "<a href='/plus/search.php?keyword=%D0%C7&amp;PageNo=" + std::to_string(page) + "&amp;pagesize=25'>" + text +
           "</a> ";
}

// Searching "星" finds three pages of one film each, "星N" on page N; every list page has two pages.
std::string SearchResult(int page)
{
    std::string html = SearchPage({{"星" + std::to_string(page), "2024-02-01", "第" + std::to_string(page) + "页",
                                    9 + page, "/html/gndy/dyzz/20240201/"}},
                                  std::nullopt);
    // The first and last links are always there, but a next link only before page 3, so page 3
    // offers nothing further to turn to.
    const std::string pager = "<div>共3页/61条记录 " + PagerAnchor(1, "首页") +
                              (page < 3 ? PagerAnchor(page + 1, "下一页") : std::string()) + PagerAnchor(3, "末页") +
                              "</div>";
    // The pager goes in just before the last "</body>", so the rest of SearchPage's markup stays
    // as generated.
    return html.insert(html.rfind("</body>"), pager);
}

void ServeSite(FixtureServer& server)
{
    server.on("/version.html", VersionPage("1.1.0.0"));
    // The order of checks matters: the plain search and paged addresses are tested before the
    // general "/plus/search.php?" prefix, or every search would get the one-page answer.
    server.onAny([](const std::string& target) {
        if (target == "/plus/search.php?kwtype=0&keyword=%D0%C7") {
            return SitePage(SearchResult(1));
        }
        if (target.rfind(kPagerPrefix, 0) == 0 && target.ends_with(kPagerSuffix)) {
            // std::stoi reads the digits after the prefix and stops at "&", so
            // "PageNo=3&pagesize=25" gives page 3.
            return SitePage(SearchResult(std::stoi(target.substr(kPagerPrefix.size()))));
        }
        if (target.rfind("/plus/search.php?", 0) == 0) {  // any other word: one page, no pager
            return SitePage(SearchPage({{"孤", "2024-02-01", "孤", 20, "/html/gndy/dyzz/20240201/"}}, 1));
        }
        // Every other target gets a category list of two pages, which is the "共 2 页" count
        // expected after a category pick.
        return SitePage(CategoryPage({{"片", "2024-01-10", target, 7, "/html/gndy/dyzz/20240110/"}}, 2));
    });
}

QString FirstTitle(const TForm1& window)
{
    // An empty string when the grid has no rows, so a comparison fails instead of reading a
    // missing cell.
    return window.NextGrid1->rowCount() > 0 ? window.NextGrid1->text(0, 0) : QString();
}

}  // namespace

class SearchPagingWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<TForm1> window_;

    // Each test gets a fresh server and window, so request counts and page state never carry over
    // from an earlier test.
    void openWindow()
    {
        server_ = std::make_unique<FixtureServer>();
        ServeSite(*server_);
        window_ = OpenWindowOn(*server_, kGamesLoaded);
        QVERIFY(window_ != nullptr);
        // Waiting for activation keeps the later mouse and key clicks from going to a window not
        // yet on screen.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    void search(const char* keyword, const char* status)
    {
        window_->edtSerach->setText(U(keyword));
        QTest::mouseClick(window_->btnSerach, Qt::LeftButton);
        // The test stops here if the given status never shows, so the steps after a search always
        // start from a loaded page.
        QVERIFY(WaitForStatus(*window_, status));
    }

private slots:
    // Without this, closing the last window in cleanup could quit the application before later
    // tests run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void cleanup()
    {
        // The window is reset before the server, so it never outlives the server it loads from.
        window_.reset();
        server_.reset();
    }

    void theArrowsTurnTheSearchsOwnPages()
    {
        openWindow();
        search("星", "【搜索：星】第 1 页");
        QCOMPARE(window_->lblPageCount->text(), U("共 3 页"));
        QCOMPARE(window_->UpDown1->maximum(), 3);

        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, "【搜索：星】第 2 页"));
        QCOMPARE(FirstTitle(*window_), U("星2"));
        QCOMPARE(RequestTargets(*server_).back(), kPagerPrefix + "2" + kPagerSuffix);
        QCOMPARE(window_->cbb1->currentText(), U("游戏下载"));  // the category box was not asked

        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, "【搜索：星】第 3 页"));
        // Counting requests before the click shows that the up arrow on the last page sends
        // nothing.
        const std::size_t before = server_->requests().size();
        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);  // the last page: nowhere to go
        QCOMPARE(window_->Edit2->text(), U("3"));
        QCOMPARE(server_->requests().size(), before);

        // F5 loads the page on screen again, from its own address.
        QTest::keyClick(window_->NextGrid1, Qt::Key_F5);
        // Waits until the third page's address has been asked for twice: once by the arrow, once
        // by F5.
        QTRY_COMPARE(CountRequests(*server_, kPagerPrefix + "3" + kPagerSuffix), 2);
        QVERIFY(WaitForStatus(*window_, "【搜索：星】第 3 页"));
    }

    void aPickOrANewSearchEndsThePaging_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("count");
        QTest::newRow("category pick") << true << U("【国内电影】分类内容获取成功！") << U("共 2 页");
        QTest::newRow("search without pager") << false << U("【搜索：孤】第 1 页") << U("共 1 页");
    }

    void aPickOrANewSearchEndsThePaging()
    {
        QFETCH(bool, pick);
        QFETCH(QString, status);
        QFETCH(QString, count);
        openWindow();
        search("星", "【搜索：星】第 1 页");
        // Clearing the label first means WaitForStatus sees the new status, not the one already on
        // screen.
        window_->Label2->clear();
        if (pick) {
            // Starting from index 0 makes the Down key always change the selection, so it counts
            // as a pick.
            window_->cbb1->setCurrentIndex(0);
            window_->cbb1->setFocus();
            QTest::keyClick(window_->cbb1, Qt::Key_Down);  // a pick: 国内电影
        } else {
            search("孤", "【搜索：孤】第 1 页");
        }
        QVERIFY(WaitForStatus(*window_, status.toUtf8()));
        QCOMPARE(window_->lblPageCount->text(), count);
        // The page-2 search requests so far; the final check shows that the arrow no longer turns
        // the search's own pages.
        const int searchTurns = CountRequests(*server_, kPagerPrefix + "2" + kPagerSuffix);
        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);
        if (pick) {
            // After a pick, the arrow asks for the category's page 2 instead.
            QTRY_COMPARE(CountRequests(*server_, "/html/gndy/china/list_4_2.html"), 1);
        } else {
            QCOMPARE(window_->Edit2->text(), U("1"));  // one page: nothing to turn
        }
        QCOMPARE(CountRequests(*server_, kPagerPrefix + "2" + kPagerSuffix), searchTurns);
    }

    void aTypedPageLoadsOnEnter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("page");
        QTest::newRow("in range") << U("3") << U("【搜索：星】第 3 页") << U("3");
        // A page past the last, zero, and text that is not a number all leave the page box at 1
        // and show the range message.
        QTest::newRow("past the last") << U("4") << U("页码应在 1 到 3 之间") << U("1");
        QTest::newRow("zero") << U("0") << U("页码应在 1 到 3 之间") << U("1");
        QTest::newRow("not a number") << U("x") << U("页码应在 1 到 3 之间") << U("1");
    }

    void aTypedPageLoadsOnEnter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, status);
        QFETCH(QString, page);
        openWindow();
        search("星", "【搜索：星】第 1 页");
        window_->Label2->clear();
        const std::size_t before = server_->requests().size();
        window_->Edit2->selectAll();
        QTest::keyClicks(window_->Edit2, typed);
        QCOMPARE(server_->requests().size(), before);  // typing alone loads nothing
        QTest::keyClick(window_->Edit2, Qt::Key_Return);
        QVERIFY(WaitForStatus(*window_, status.toUtf8()));
        // Only the in-range row moves the page box; the others keep page 1.
        QCOMPARE(window_->Edit2->text(), page);
    }
};

QTEST_MAIN(SearchPagingWindowTest)
#include "SearchPagingWindowTest.moc"
