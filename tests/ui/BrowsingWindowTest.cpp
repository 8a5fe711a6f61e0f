// Browsing in an approved window against the loopback site: categories, pages, search, copying links,
// sorting, and text that must stay plain.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "tests/ui/WindowFixtures.h"
#include "ui/FilmGrid.h"
#include "ui/PageSpinner.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

// Status text shown once the game list has loaded; tests clear Label2 before each page turn so
// that waiting for this text sees the new load, not the one already on screen.
const char* kGamesLoaded = "【游戏下载】分类内容获取成功！";

// Films of the first game list page; detail page N carries "ftp://dl.example/N-a.mkv" and "...-b.mkv".
const std::vector<Film> kGames{
    {"B片", "2024-01-05", "第一部", 1, "/html/game/pc/20240105/"},
    {"A片", "2024-01-04", "第二部", 2, "/html/game/pc/20240104/"},
    {"C片", "2024-01-03", "第三部", 3, "/html/game/pc/20240103/"},
};

std::string LinksOf(int film)
{
    const std::string n = std::to_string(film);
    return "ftp://dl.example/" + n + "-a.mkv\r\nftp://dl.example/" + n + "-b.mkv\r\n";
}

// The site: approves 1.1.0.0; every list page answers after a short pause, so a test sees the loading state.
void ServeSite(FixtureServer& server, int gamePages)
{
    server.on("/version.html", VersionPage("1.1.0.0"));
    server.on("/html/game/list_19_1.html", SitePage(CategoryPage(kGames, gamePages)));
    // Answers every target without a route of its own; gamePages is captured by value because the
    // handler outlives this call.
    server.onAny([gamePages](const std::string& target) {
        // rfind with position 0 only matches at the start, so this is a prefix test for the search
        // path.
        if (target.rfind("/plus/search.php?", 0) == 0) {
            // The title wraps its first character in a font tag; the search test expects the grid
            // to show it with the tag removed.
            return SitePage(SearchPage(
                {{"<font color='red'>星</font>际航线", "2024-02-01", "远航", 9, "/html/gndy/dyzz/20240201/"}}, 1));
        }
        // Any other list page, including game page 2 and other categories; its first film's title
        // is markup that must appear as literal text, and its intro echoes the requested target.
        if (target.find("/list_") != std::string::npos) {
            const std::vector<Film> films{{"<i>斜</i>", "2024-01-10", target, 7, "/html/gndy/dyzz/20240110/"},
                                          {"片二", "2024-01-11", "简介二", 8, "/html/gndy/dyzz/20240111/"}};
            ScriptedResponse page = SitePage(CategoryPage(films, gamePages));
            // The 300 ms pause keeps the load running long enough for tests to see the loading
            // status and the disabled category box.
            page.pauseBetween = std::chrono::milliseconds(300);
            return page;
        }
        // The film number lies between the last slash and the next dot:
        // "/html/game/pc/20240104/2.html" gives slash before "2", dot one past it, so a length of
        // 1 and the text "2".
        const auto slash = target.rfind('/');
        const std::string film = target.substr(slash + 1, target.find('.', slash) - slash - 1);
        return SitePage(DetailPage({"ftp://dl.example/" + film + "-a.mkv", "ftp://dl.example/" + film + "-b.mkv"}));
    });
}

// A pick from the category box's list, as the user makes it.
void PickCategory(TForm1& window, int index)
{
    QComboBox* box = window.cbb1;
    // The popup's window must be exposed before visualRect gives a position that can be clicked.
    box->showPopup();
    QAbstractItemView* list = box->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    // The list hides once the click has been taken as a pick.
    QTRY_VERIFY(!list->isVisible());
}

// Key presses that carry each character as typed text (QTest's own helper takes Latin-1 only).
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        // Key_unknown with the character as text lets non-Latin-1 characters arrive as typed
        // input.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

QPoint RowPoint(const FilmGrid* grid, int row)
{
    // Centre of the row's first cell, in viewport coordinates.
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

// A right click on a grid row, then a pick from the popup menu.
void ChooseFromPopup(TForm1& window, int row, QAction* item)
{
    QWidget* viewport = window.NextGrid1->viewport();
    const QPoint at = RowPoint(window.NextGrid1, row);
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    // The context menu event is sent directly between press and release, so the popup opens the
    // same way on every platform.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menuEvent);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    QTRY_VERIFY(window.pm1->isVisible());
    // Clicks the centre of the chosen action's area inside the open menu.
    QTest::mouseClick(window.pm1, Qt::LeftButton, {}, window.pm1->actionGeometry(item).center());
    QTRY_VERIFY(!window.pm1->isVisible());
}

QStringList Column(const FilmGrid* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row) {
        texts << grid->text(row, column);
    }
    return texts;
}

}  // namespace

class BrowsingWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<TForm1> window_;

    // An approved window with the first game list shown.
    void openWindow(int gamePages = 7)
    {
        server_ = std::make_unique<FixtureServer>();
        ServeSite(*server_, gamePages);
        window_ = OpenWindowOn(*server_, kGamesLoaded);
        QVERIFY(window_ != nullptr);
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // The window goes before the server, so it is destroyed while the site it talks to still
    // exists.
    void cleanup()
    {
        window_.reset();
        server_.reset();
    }

    void pickingACategoryLoadsItsFirstPage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        QTest::newRow("domestic") << 1 << U("国内电影") << U("/html/gndy/china/list_4_1.html");
        QTest::newRow("western") << 2 << U("欧美电影") << U("/html/gndy/oumei/list_7_1.html");
        // Index 10 names a different category yet must request the western list's URL.
        QTest::newRow("1024 is the western list") << 10 << U("1024电影") << U("/html/gndy/oumei/list_7_1.html");
    }

    void pickingACategoryLoadsItsFirstPage()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, target);
        openWindow();
        // Counted beforehand so the check below measures only the requests caused by this pick.
        const int before = CountRequests(*server_, target.toStdString());

        PickCategory(*window_, index);
        QVERIFY(WaitForStatus(*window_, ("正在获取【" + name + "】分类内容,请稍等......").toUtf8().constData()));
        // The box stays disabled while the paused list page is still on its way.
        QTRY_VERIFY(!window_->cbb1->isEnabled());
        QVERIFY(WaitForStatus(*window_, ("【" + name + "】分类内容获取成功！").toUtf8().constData()));
        QCOMPARE(CountRequests(*server_, target.toStdString()), before + 1);  // one pick, one load
        QVERIFY(window_->cbb1->isEnabled() && window_->edtSerach->isEnabled() && window_->UpDown1->isEnabled());
        // A new category always starts again at page 1.
        QCOMPARE(window_->Edit2->text(), U("1"));
        QCOMPARE(window_->cbb1->currentText(), name);
    }

    void spinnerAndArrowKeysTurnPagesWithinTheBound()
    {
        // Two pages, so the spinner's maximum is 2.
        openWindow(2);
        QCOMPARE(window_->UpDown1->maximum(), 2);

        // At page 1 the down button changes nothing and starts no load.
        QTest::mouseClick(window_->UpDown1->downButton(), Qt::LeftButton);  // never below 1
        QCOMPARE(window_->Edit2->text(), U("1"));

        window_->Label2->clear();
        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);
        QCOMPARE(window_->Edit2->text(), U("2"));
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        // Page 2 was requested exactly once by the single click.
        QCOMPARE(CountRequests(*server_, "/html/game/list_19_2.html"), 1);

        // At the maximum neither the up button nor the Right key moves past page 2.
        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);  // already at the last page
        QTest::keyClick(window_->Edit2, Qt::Key_Right);
        QCOMPARE(window_->Edit2->text(), U("2"));

        window_->Label2->clear();
        QTest::keyClick(window_->Edit2, Qt::Key_Left);
        QCOMPARE(window_->Edit2->text(), U("1"));
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        // Two requests for page 1: one when the window opened, one from the Left key.
        QCOMPARE(CountRequests(*server_, "/html/game/list_19_1.html"), 2);

        // A page number the jobs write is where the spinner continues from, in plain digits.
        server_->on("/html/game/list_19_999.html", SitePage(CategoryPage(kGames, 5000)));
        window_->Label2->clear();
        window_->surface().setPageText("999");
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        window_->Label2->clear();
        QTest::keyClick(window_->Edit2, Qt::Key_Up);
        QCOMPARE(window_->Edit2->text(), U("1000"));
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QCOMPARE(CountRequests(*server_, "/html/game/list_19_1000.html"), 1);
    }

    void searchNeedsAKeywordAndFillsTheGrid()
    {
        openWindow();
        const std::size_t before = server_->requests().size();
        QTest::mouseClick(window_->btnSerach, Qt::LeftButton);
        QTest::qWait(300);
        // An empty keyword sends no request and leaves the status and the grid as they were.
        QCOMPARE(server_->requests().size(), before);
        QCOMPARE(window_->Label2->text(), U(kGamesLoaded));
        QCOMPARE(window_->NextGrid1->rowCount(), 3);

        TypeText(window_->edtSerach, U("星"));
        QTest::mouseClick(window_->btnSerach, Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, "【搜索：星】第 1 页"));
        QCOMPARE(RequestTargets(*server_).back(), std::string("/plus/search.php?kwtype=0&keyword=%D0%C7"));
        QCOMPARE(Column(window_->NextGrid1, 0), QStringList{U("星际航线")});
        // The intro column shows the site's intro with a leading mark added.
        QCOMPARE(Column(window_->NextGrid1, 2), QStringList{U("◎远航")});
        QCOMPARE(window_->Edit2->text(), U("1"));
    }

    void copyLinksFollowsTheSelectedFilmAfterSorting()
    {
        openWindow();
        // Row 1 holds the film whose detail page is number 2.
        ChooseFromPopup(*window_, 1, window_->N2);  // "A片", the second film of the page
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(LinksOf(2)));

        window_->NextGrid1->sortByHeader(0);  // A片, B片, C片: "A片" moves to the top and stays selected
        QCOMPARE(Column(window_->NextGrid1, 0), (QStringList{U("A片"), U("B片"), U("C片")}));
        QCOMPARE(window_->NextGrid1->selectedRowIndex(), 0);

        window_->Label2->clear();
        // After the sort, row 2 holds the film with detail page 3, so the copy follows the row's
        // film rather than its first position.
        ChooseFromPopup(*window_, 2, window_->N2);  // "C片", added third
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(LinksOf(3)));
    }

    void escCancelsALoadAndGivesTheControlsBack()
    {
        openWindow();
        // Only an active window receives the Esc key press below.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Sends headers promising 900 bytes and then no body, so the load stays pending until it
        // is cancelled.
        server_->on("/html/gndy/china/list_4_1.html",
                    ScriptedResponse::Stall("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n"));
        PickCategory(*window_, 1);
        QTRY_VERIFY(!window_->cbb1->isEnabled());
        // Esc is pressed only once the stalled request has reached the server.
        QTRY_COMPARE(CountRequests(*server_, "/html/gndy/china/list_4_1.html"), 1);

        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), Qt::Key_Escape);
        // Checked without waiting: the cancel takes effect inside the key press.
        QCOMPARE(window_->Label2->text(), U("已取消"));
        QVERIFY(window_->cbb1->isEnabled() && window_->edtSerach->isEnabled() && window_->btnSerach->isEnabled() &&
                window_->UpDown1->isEnabled() && window_->N2->isEnabled());
        // The pause gives any late delivery of the cancelled load a chance to overwrite the
        // status.
        QTest::qWait(200);  // nothing of the cancelled load follows
        QCOMPARE(window_->Label2->text(), U("已取消"));
    }

    // Typing a category's name loads it once; neither Enter nor the box losing focus (as it does when a load
    // disables it) loads it again.
    void enterInTheCategoryBoxStartsNoSecondLoad()
    {
        openWindow();
        const std::string western = "/html/gndy/oumei/list_7_1.html";
        window_->cbb1->lineEdit()->setFocus();
        // Ctrl+A selects the box's current text so that typing replaces it.
        QTest::keyClick(window_->cbb1->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        TypeText(window_->cbb1->lineEdit(), U("欧美电影"));
        // Typing the full name is enough to load the category, without a pick from the list.
        QVERIFY(WaitForStatus(*window_, "【欧美电影】分类内容获取成功！"));
        QCOMPARE(CountRequests(*server_, western), 1);

        const std::size_t before = server_->requests().size();
        QTest::keyClick(window_->cbb1->lineEdit(), Qt::Key_Return);
        QTest::keyClick(window_->cbb1->lineEdit(), Qt::Key_Enter);
        window_->edtSerach->setFocus();  // leaving the box is no pick either
        QTest::qWait(300);
        // No request was sent by either Enter key or by the focus moving away.
        QCOMPARE(server_->requests().size(), before);
        QCOMPARE(StatusText(*window_), U("【欧美电影】分类内容获取成功！"));
    }

    void textFromTheUserAndTheSiteStaysPlain()
    {
        openWindow();
        QTest::keyClick(window_->cbb1->lineEdit(), Qt::Key_A, Qt::ControlModifier);  // typing replaces it all
        TypeText(window_->cbb1->lineEdit(), U("<b>粗</b>"));
        QVERIFY(WaitForStatus(*window_, "没有「<b>粗</b>」这个分类，已显示【最新电影】"));
        // Typed text that names no item loads the first category's list.
        QVERIFY(CountRequests(*server_, "/html/gndy/dyzz/list_23_1.html") >= 1);
        // The list page's markup title is shown character for character rather than rendered.
        QCOMPARE(window_->NextGrid1->text(0, 0), U("<i>斜</i>"));
        // The status label takes any text as plain, so the typed markup shows literally.
        QCOMPARE(window_->Label2->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(BrowsingWindowTest)
#include "BrowsingWindowTest.moc"
