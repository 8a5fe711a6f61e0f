// The window's start: approved, offline and outdated, the About box, and ending the program.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "startup/OwnVersion.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/FilmGrid.h"
#include "ui/PageSpinner.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

// The two films served as the games list. Grid rows are checked against them in this order.
const std::vector<Film> kGames{
    {"星海远征", "2024-01-05", "太空策略游戏", 31, "/html/game/pc/20240105/"},
    {"古城谜案", "2024-01-03", "解谜冒险", 30, "/html/game/pc/20240103/"},
};

// Waits for the modal box a job or a handler opened.
QMessageBox* WaitForMessageBox()
{
    // Polls the active modal widget for up to ten seconds. qobject_cast gives null for a modal
    // widget that is not a message box, so polling goes on. The result is null if no box appeared.
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box != nullptr;
        },
        10000);
    return box;
}

// Every widget that Tab reaches, starting from the focus the window has now.
QList<QWidget*> TabCycle(QWidget& window)
{
    // Sends Tab twelve times, to the focus widget or to the window when nothing has focus, and
    // records where focus lands each time. A cycle shorter than twelve repeats, so the list can
    // hold duplicates.
    QList<QWidget*> reached;
    for (int i = 0; i < 12; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Tab);
        if (QApplication::focusWidget() != nullptr) {
            reached << QApplication::focusWidget();
        }
    }
    return reached;
}

}  // namespace

class StartupWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void controlsStartAsLaidOut()
    {
        // Offline settings make the network probe fail, so the window is built in its no-network
        // state.
        TForm1 window(OfflineSettings());
        QCOMPARE(window.size(), QSize(658, 300));
        // Equal size and minimum size mean the window opens at its smallest.
        QCOMPARE(window.minimumSize(), QSize(658, 300));  // it opens at its smallest and may grow
        QVERIFY(window.windowTitle().endsWith(U("  By:Quenlix 开发组    QQ:000000")));
        QVERIFY(window.windowTitle().startsWith(U("Kelvaro电影下载  【珍爱生命，远离广告】")));
        for (const char* name : {"NextGrid1", "Label2", "edtSerach", "btnSerach", "cbb1", "Label1", "Edit2", "UpDown1",
                                 "GroupBox1", "Memo2", "Button2", "pm1", "N2", "N1", "Timer1"}) {
            // The object name is the failure message, so a missing control names itself.
            QVERIFY2(window.findChild<QObject*>(QString::fromLatin1(name)) != nullptr, name);
        }
        QVERIFY(!window.windowIcon().isNull());  // the project's own, not the platform's blank one
        // Eleven categories, the last at index 10.
        QCOMPARE(window.cbb1->count(), 11);
        QCOMPARE(window.cbb1->itemText(10), U("1024电影"));
        QCOMPARE(window.cbb1->currentText(), U("最新电影"));
        // The combo shows this text while no item is current, with index −1.
        QCOMPARE(window.cbb1->currentIndex(), -1);
        QCOMPARE(window.Edit2->text(), U("1"));
        // The page field stays disabled until a listing loads, as approvedStartLoadsTheGameList
        // checks.
        QVERIFY(!window.Edit2->isEnabled());
        QVERIFY(!window.Edit2->isReadOnly());  // a page number can be typed
        QCOMPARE(window.UpDown1->minimum(), 1);
        QCOMPARE(window.UpDown1->maximum(), 100);
        QCOMPARE(window.UpDown1->position(), 1);
        QCOMPARE(window.NextGrid1->rowCount(), 0);
        QCOMPARE(window.NextGrid1->columnWidth(0), 298);
        QCOMPARE(window.NextGrid1->columnWidth(1), 92);
        QCOMPARE(window.NextGrid1->columnWidth(2), 232);
        QCOMPARE(window.NextGrid1->model()->headerData(2, Qt::Horizontal).toString(), U("简介"));
        // The timer is idle at start. outdatedVersionTellsOpensTheUpdatePageAndEnds shows it
        // starting only after the box is closed.
        QVERIFY(!window.Timer1->isActive());
        QCOMPARE(window.Timer1->interval(), 1000);
        // The notice's own text, then the address that could not be reached and why.
        const QString notice = window.Memo2->toPlainText();
        // The notice opens with two blank lines and full-width spaces before each sentence.
        QVERIFY(notice.startsWith(U("\n\n　 本程序依靠网络支持，您目前没有接入网络，非常遗憾，请检查后再试！！\n　 ")));
        QVERIFY2(notice.contains(U("无法连接 http://127.0.0.1:1")) && notice.endsWith(U("：连接被拒绝")),
                 qPrintable(notice));
        // No label anywhere interprets markup.
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void approvedStartLoadsTheGameList()
    {
        FixtureServer server;
        server.on("/version.html", VersionPage("1.1.0.0"));
        server.on("/html/game/list_19_1.html", SitePage(CategoryPage(kGames, 7)));
        TForm1 window(SettingsFor(server));
        // In an approved start the offline panel stays hidden and Label1 shows.
        QVERIFY(window.GroupBox1->isHidden());
        QVERIFY(!window.Label1->isHidden());

        QVERIFY(WaitForStatus(window, "【游戏下载】分类内容获取成功！"));
        QCOMPARE(window.cbb1->currentText(), U("游戏下载"));
        QVERIFY(window.Edit2->isEnabled());
        QCOMPARE(window.Edit2->text(), U("1"));
        // The spinner's maximum comes from the page count of 7 given to CategoryPage.
        QCOMPARE(window.UpDown1->maximum(), 7);
        QCOMPARE(window.NextGrid1->rowCount(), 2);
        QCOMPARE(window.NextGrid1->text(0, 0), U("星海远征"));
        QCOMPARE(window.NextGrid1->text(0, 1), U("2024-01-05"));
        QCOMPARE(window.NextGrid1->text(1, 2), U("解谜冒险"));
        // One request for the list means the start loaded it once.
        QCOMPARE(CountRequests(server, "/html/game/list_19_1.html"), 1);
        QVERIFY(window.cbb1->isEnabled() && window.btnSerach->isEnabled() && window.N2->isEnabled());
    }

    void approvedWindowTabsThroughTheControlsInLayoutOrder()
    {
        FixtureServer server;
        server.on("/version.html", VersionPage("1.1.0.0"));
        server.on("/html/game/list_19_1.html", SitePage(CategoryPage(kGames, 7)));
        TForm1 window(SettingsFor(server));
        window.show();
        // Tab moves focus only inside an active window, so the test waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(WaitForStatus(window, "【游戏下载】分类内容获取成功！"));
        QTRY_COMPARE(window.NextGrid1->selectedRowIndex(), 0);  // the keyboard acts on a film at once
        // The cycle starts from the grid, so the first Tab shows what follows it.
        window.NextGrid1->setFocus();

        const QList<QWidget*> reached = TabCycle(window);
        // The combo may hand focus to a child such as its line edit, so any descendant counts as
        // the combo.
        auto isCategoryBox = [&](QWidget* w) { return w == window.cbb1 || window.cbb1->isAncestorOf(w); };
        // Left to right along the bottom row, as the controls stand.
        QCOMPARE(reached.at(0), window.edtSerach);
        QCOMPARE(reached.at(1), window.btnSerach);
        QVERIFY(isCategoryBox(reached.at(2)));
        QCOMPARE(reached.at(3), window.Edit2);
        // The fifth press is back on the grid, which shows that the controls of the hidden offline
        // panel are skipped.
        QCOMPARE(reached.at(4), window.NextGrid1);  // the hidden panel is skipped
    }

    void offlineStartCoversTheWindowAndExitCloses()
    {
        TForm1 window(OfflineSettings());
        int quits = 0;
        // Counts quit calls so the test program keeps running.
        window.setQuitAction([&] { ++quits; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(window.GroupBox1->isVisible());
        QVERIFY(window.Label1->isHidden());

        // The covered browsing controls are out of the keyboard's reach.
        window.Button2->setFocus();
        const QList<QWidget*> reachable = TabCycle(window);
        QVERIFY(reachable.contains(window.Memo2) && reachable.contains(window.Button3) &&
                reachable.contains(window.Button2));
        // Every widget reached must be one of the three panel controls. A stray one is named in
        // the failure.
        for (QWidget* reached : reachable) {
            QVERIFY2(reached == window.Memo2 || reached == window.Button3 || reached == window.Button2,
                     qPrintable(reached->objectName()));
        }

        QTest::mouseClick(window.Button2, Qt::LeftButton);
        // Button2 calls the quit action once and hides the window.
        QCOMPARE(quits, 1);
        QVERIFY(!window.isVisible());
    }

    void outdatedVersionTellsOpensTheUpdatePageAndEnds()
    {
        FixtureServer server;
        // This version is newer than the one served in the other tests, which those tests treat as
        // current.
        server.on("/version.html", VersionPage("1.2.0.0"));
        TForm1 window(SettingsFor(server));
        QStringList opened;
        int quits = 0;
        window.setBrowserOpener([&](const QString& address) { opened << address; });
        window.setQuitAction([&] { ++quits; });
        window.show();

        QMessageBox* box = WaitForMessageBox();
        QVERIFY(box != nullptr);
        const std::string maker = server.url("/maker.html");
        QCOMPARE(box->windowTitle(), U("版本过期"));
        // The lines are separated by \n\r and the text ends with this server's maker page.
        QCOMPARE(box->text(), U(" \n\r当前程序最新版本为：【1.2.0.0】\n\r\n\r您的程序已过期,请马上更新！"
                                "\n\r\n\r作者：Quenlix 开发组  QQ:000000\n\r\n\rE-Mail: quenlix@example.com"
                                "\n\r\n\r") +
                                  QString::fromStdString(maker));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->buttons().size(), 1);
        // The check waits for the user: nothing opens while the box is up.
        QTest::qWait(200);
        QVERIFY(opened.isEmpty());
        QVERIFY(!window.Timer1->isActive());

        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        // Answering the box opens the update page once and starts the timer.
        QTRY_COMPARE(opened, QStringList{QString::fromStdString(server.url("/update.html"))});
        QTRY_VERIFY(window.Timer1->isActive());
        QCOMPARE(window.Timer1->interval(), 1000);
        // No quit right after the click. The quit comes within five seconds, after the timer has
        // run.
        QCOMPARE(quits, 0);
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 5000);
        // Browsing stayed locked: no list was ever asked for.
        for (const std::string& target : RequestTargets(server)) {
            QVERIFY2(target.find("/html/") == std::string::npos, target.c_str());
        }
    }

    void aboutBoxThenMakerPage()
    {
        TForm1 window(OfflineSettings());
        QStringList opened;
        window.setBrowserOpener([&](const QString& address) { opened << address; });
        window.show();
        window.N1->trigger();

        QMessageBox* box = WaitForMessageBox();
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), U("关于作者这个二货"));
        // The maker page is built on the offline root, and the text ends with the program's own
        // version.
        QCOMPARE(box->text(), U(" \n\r作者：Quenlix 开发组 \n\r\n\rQQ: 000000 \n\r\n\rE-Mail: quenlix@example.com"
                                "\n\r\n\rhttp://127.0.0.1:1/maker.html\n\r\n\r版本：") +
                                  QString::fromStdString(GetOwnVersion()));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        // The maker page opens only after OK.
        QTRY_COMPARE(opened, QStringList{U("http://127.0.0.1:1/maker.html")});
    }

    void closingWhileTheSiteStallsEndsPromptly()
    {
        FixtureServer server;
        server.on("/version.html", VersionPage("1.1.0.0"));
        // The headers promise 900 bytes and no body follows, so the list fetch hangs.
        server.on("/html/game/list_19_1.html",
                  ScriptedResponse::Stall("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n"));
        TForm1 window(SettingsFor(server));
        int quits = 0;
        window.setQuitAction([&] { ++quits; });
        window.show();
        QVERIFY(WaitForStatus(window, "正在获取【游戏下载】分类内容,请稍等......"));
        // Waiting until the request has reached the server means the close below interrupts a
        // fetch in progress.
        QTRY_COMPARE(CountRequests(server, "/html/game/list_19_1.html"), 1);

        // The fetch would wait 30 s for the next byte; closing must not.
        QElapsedTimer closing;
        closing.start();
        window.close();
        // Closing returns within a second and calls the quit action once.
        QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
        QCOMPARE(quits, 1);
    }

    void statusTooWideIsElidedWithTheWholeTextAsTooltip()
    {
        TForm1 window(OfflineSettings());
        // The 120 trailing characters make the status too wide for the label.
        const QString wide = U("获取【欧美电影】分类内容失败：服务器返回错误 500 ") + QString(120, QChar(u'E'));
        window.surface().status(wide.toStdString());
        QVERIFY(window.Label2->text().endsWith(QChar(0x2026)));
        QVERIFY(window.Label2->text().startsWith(U("获取【欧美电影】")));
        // The elided text, ellipsis included, fits the label's width.
        QVERIFY(window.Label2->fontMetrics().horizontalAdvance(window.Label2->text()) <= window.Label2->width());
        // The tooltip holds the whole text.
        QCOMPARE(ToolTipAsShown(window.Label2->toolTip()), wide);

        window.surface().status("已取消");  // a text that fits has no tooltip, and no stale one either
        QCOMPARE(window.Label2->text(), U("已取消"));
        QVERIFY(window.Label2->toolTip().isEmpty());
    }
};

QTEST_MAIN(StartupWindowTest)
#include "StartupWindowTest.moc"
