// What a desktop user expects of the window beyond its layout: Enter searches, Ctrl+C copies, several films
// copied at once (at most four pages fetched together), every row copyable, full cell text on hover, the sort
// arrow cleared with the grid, Chinese standard buttons, roomy category rows and accessible names.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <memory>

#include "tests/support/ConcurrencyGate.h"
#include "tests/support/DisabledWatch.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/ApplicationSetup.h"
#include "ui/FilmGrid.h"
#include "ui/PageSpinner.h"
#include "jobs/CopyManyLinksJob.h"
#include "jobs/SharedState.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

constexpr int kFilmCount = 30;  // more than the link table's 25 slots
const std::string kDetailFolder = "/html/game/pc/20240101/";
const char* kGamesLoaded = "【游戏下载】分类内容获取成功！";

// Films "影片00" to "影片29"; film i's detail page is number i and carries one address, ftp://dl.example/i.mkv.
std::vector<Film> ManyFilms()
{
    std::vector<Film> films;
    for (int i = 0; i < kFilmCount; ++i) {
        films.push_back({"影片" + QString::number(i).rightJustified(2, '0').toStdString(), "2024-01-01",
                         "简介" + std::to_string(i), i, kDetailFolder});
    }
    return films;
}

QString AddressOf(int film)
{
    return QStringLiteral("ftp://dl.example/%1.mkv\r\n").arg(film);
}

QPoint RowPoint(const FilmGrid* grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

void ClickRow(FilmGrid* grid, int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
{
    grid->scrollTo(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), button, mods, RowPoint(grid, row));
}

QList<int> Selected(const FilmGrid* grid)
{
    return grid->selectedRowsInGridOrder();
}

}  // namespace

class DesktopHabitsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<TForm1> window_;
    // Holds detail page requests in waves, to show how many the window has open at once.
    std::shared_ptr<ConcurrencyGate> gate_ = std::make_shared<ConcurrencyGate>(1);

    // An approved window showing the 30 films of the first game list page.
    void openWindow()
    {
        server_ = std::make_unique<FixtureServer>();
        server_->on("/version.html", VersionPage("1.1.0.0"));
        server_->on("/html/game/list_19_1.html", SitePage(CategoryPage(ManyFilms(), 2)));
        server_->onAny([this](const std::string& target) {
            if (target.rfind("/plus/search.php?", 0) == 0) {
                return SitePage(SearchPage({{"星际航线", "2024-02-01", "远航", 9, "/html/gndy/dyzz/20240201/"}}, 1));
            }
            if (target.rfind(kDetailFolder, 0) == 0) {
                std::atomic_load(&gate_)->pass();
                const std::string film = target.substr(kDetailFolder.size(), target.find('.') - kDetailFolder.size());
                return SitePage(DetailPage({"ftp://dl.example/" + film + ".mkv"}));
            }
            return ScriptedResponse::Status(404, "Not Found");
        });
        window_ = OpenWindowOn(*server_, kGamesLoaded);
        QVERIFY(window_ != nullptr);
        QCOMPARE(window_->NextGrid1->rowCount(), kFilmCount);
    }

    void expectCopied(const QString& clipboard, const char* status = "下载地址复制成功!")
    {
        QVERIFY(WaitForStatus(*window_, status));
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QVERIFY(window_->btnSerach->isEnabled() && window_->N2->isEnabled());
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(PrepareApplication(*qApp), "Qt's Chinese translations are not installed");
    }

    void cleanup()
    {
        window_.reset();
        server_.reset();
        std::atomic_store(&gate_, std::make_shared<ConcurrencyGate>(1));
    }

    void enterInTheSearchBoxSearches()
    {
        openWindow();
        window_->edtSerach->setText(U("星"));
        QTest::keyClick(window_->edtSerach, Qt::Key_Return);
        QVERIFY(WaitForStatus(*window_, "【搜索：星】第 1 页"));
        QCOMPARE(RequestTargets(*server_).back(), std::string("/plus/search.php?kwtype=0&keyword=%D0%C7"));
        QCOMPARE(window_->NextGrid1->rowCount(), 1);
    }

    // Ctrl+C is the copy item: one selected row copies as the popup item does, and rows past the 25th copy
    // from their own link while the link table's 25 slots are filled as before.
    void ctrlCCopiesAnyRowEvenPastTheTwentyFifth_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("row 3") << 2;
        QTest::newRow("row 26") << 25;
        QTest::newRow("last row") << kFilmCount - 1;
    }

    void ctrlCCopiesAnyRowEvenPastTheTwentyFifth()
    {
        QFETCH(int, row);
        openWindow();
        QCOMPARE(QString::fromStdString(RowLinks.at(24)),
                 QString::fromStdString(server_->url(kDetailFolder + "24.html")));
        ClickRow(window_->NextGrid1, row);
        QTest::keyClick(window_->NextGrid1, Qt::Key_C, Qt::ControlModifier);
        expectCopied(AddressOf(row));
    }

    void pressesFollowExtendedSelection()
    {
        openWindow();
        FilmGrid* grid = window_->NextGrid1;
        ClickRow(grid, 1);
        ClickRow(grid, 3, Qt::LeftButton, Qt::ControlModifier);
        ClickRow(grid, 5, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(Selected(grid), (QList<int>{1, 3, 4, 5}));
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(Selected(grid), (QList<int>{1, 3, 4, 5, 6}));

        ClickRow(grid, 4, Qt::RightButton);  // inside the selection: kept for the popup menu
        QCOMPARE(Selected(grid), (QList<int>{1, 3, 4, 5, 6}));
        ClickRow(grid, 8, Qt::RightButton);  // outside: that row only
        QCOMPARE(Selected(grid), QList<int>{8});
        ClickRow(grid, 2);
        QCOMPARE(Selected(grid), QList<int>{2});
    }

    // Several rows: their pages fetched four at a time, the addresses joined once in the grid's order, the
    // controls off only meanwhile. After a sort the grid's order is the new one.
    void severalFilmsAreCopiedTogetherInGridOrder()
    {
        openWindow();
        FilmGrid* grid = window_->NextGrid1;
        std::atomic_store(&gate_, std::make_shared<ConcurrencyGate>(kWindowDetailFetches));
        ClickRow(grid, 0);
        ClickRow(grid, 7, Qt::LeftButton, Qt::ShiftModifier);  // two full waves of four
        DisabledWatch searchButton(window_->btnSerach);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QString expected;
        for (int film = 0; film <= 7; ++film) {
            expected += AddressOf(film);
        }
        expectCopied(expected);  // the controls are back
        QVERIFY(searchButton.seen);
        QCOMPARE(CountRequests(*server_, kDetailFolder + "0.html") + CountRequests(*server_, kDetailFolder + "7.html"),
                 2);
        QCOMPARE(std::atomic_load(&gate_)->peak(), kWindowDetailFetches);

        grid->sortByHeader(0);
        grid->sortByHeader(0);  // descending: 影片29 first
        ClickRow(grid, 0);
        ClickRow(grid, 2, Qt::LeftButton, Qt::ControlModifier);
        ClickRow(grid, 27, Qt::LeftButton, Qt::ControlModifier);
        std::atomic_store(&gate_, std::make_shared<ConcurrencyGate>(1));
        window_->Label2->clear();
        // The popup menu from a right click inside the selection copies all three.
        QWidget* viewport = grid->viewport();
        const QPoint at = RowPoint(grid, 27);
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menuEvent);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        QTRY_VERIFY(window_->pm1->isVisible());
        QTest::mouseClick(window_->pm1, Qt::LeftButton, {}, window_->pm1->actionGeometry(window_->N2).center());
        expectCopied(AddressOf(29) + AddressOf(27) + AddressOf(2));
    }

    // Esc cancels the job: the controls come back at once, and the pages still on their way change nothing.
    void escCancelsCopyingSeveralFilms()
    {
        openWindow();
        for (int film = 0; film < 4; ++film) {
            server_->on(kDetailFolder + std::to_string(film) + ".html", ScriptedResponse::Stall());
        }
        QGuiApplication::clipboard()->setText(U("之前"));
        ClickRow(window_->NextGrid1, 0);
        ClickRow(window_->NextGrid1, 3, Qt::LeftButton, Qt::ShiftModifier);
        QTest::keyClick(window_->NextGrid1, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(server_->requests().size(), std::size_t(2 + 4));  // the version page, the list, four films
        QTRY_VERIFY(!window_->btnSerach->isEnabled());                 // the job disables them through a queued call

        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(WaitForStatus(*window_, "已取消"));
        QVERIFY(window_->btnSerach->isEnabled() && window_->N2->isEnabled());
        QTest::qWait(200);
        QCOMPARE(window_->Label2->text(), U("已取消"));
        QCOMPARE(QGuiApplication::clipboard()->text(), U("之前"));
    }

    void elidedCellsShowTheirFullTextOnHover()
    {
        openWindow();
        const QString longIntro = U("一部很长很长的简介，") + QString(U("长")).repeated(60);
        window_->surface().clearRows();
        window_->surface().addRows({{"短片", "2024-01-01", longIntro.toStdString(), {}}});
        FilmGrid* grid = window_->NextGrid1;
        const auto hover = [grid](int column) {
            const QRect cell = grid->visualRect(grid->model()->index(0, column));
            QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(grid->viewport(), &help);
        };
        hover(2);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(ToolTipAsShown(QToolTip::text()), longIntro);
        hover(0);  // fits: no tooltip
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void clearingTheGridClearsTheSortArrow()
    {
        openWindow();
        FilmGrid* grid = window_->NextGrid1;
        grid->sortByHeader(0);
        grid->sortByHeader(0);  // descending: 影片29 first
        QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());
        server_->on("/html/game/list_19_2.html", SitePage(CategoryPage(ManyFilms(), 2)));
        window_->Label2->clear();
        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);  // page 2 comes in the site's order
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QCOMPARE(grid->text(0, 0), U("影片00"));
        QVERIFY(!grid->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(grid->sortColumn(), -1);
    }

    void standardButtonsReadChinese()
    {
        openWindow();
        window_->N1Click();
        QMessageBox* box = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }));
        QCOMPARE(box->button(QMessageBox::Ok)->text(), U("确定"));
        box->close();
    }

    void categoryRowsAreRoomyWhileTheBoxKeepsItsSize()
    {
        openWindow();
        QComboBox* box = window_->cbb1;
        box->showPopup();
        QAbstractItemView* list = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        QVERIFY(list->visualRect(list->model()->index(0, 0)).height() >= 21);
        box->hidePopup();
        QCOMPARE(box->geometry(), QRect(440, 272, 81, 21));
    }

    void everyControlHasAnAccessibleName()
    {
        TForm1 window(OfflineSettings());
        for (QWidget* control : window.findChildren<QWidget*>()) {
            if (!control->objectName().isEmpty() && control->objectName().at(0).isLetter() &&
                !control->objectName().startsWith(U("qt_"))) {
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            }
        }
        QVERIFY(!window.accessibleName().isEmpty());
    }
};

QTEST_MAIN(DesktopHabitsTest)
#include "DesktopHabitsTest.moc"
