// The window from the keyboard and after things went wrong: focus coming back after a load, the category box
// completing typed text, the locked category lists saying why, 重试 and F5, honest texts after an empty
// result or a stopped load, and a film's page opened in the browser only when it is on the site.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "tests/support/DisabledWatch.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/FilmGrid.h"
#include "ui/PageSpinner.h"
#include "jobs/SharedState.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

const char* kGamesLoaded = "【游戏下载】分类内容获取成功！";
const std::string kGamesPage1 = "/html/game/list_19_1.html";

// Every list page holds two films whose intro is the page's own address, so a test sees which list is shown.
// Searches for "星" find one film; detail page N carries ftp://dl.example/N.mkv.
void ServeSite(FixtureServer& server)
{
    server.on("/version.html", VersionPage("1.1.0.0"));
    server.onAny([](const std::string& target) {
        if (target.rfind("/plus/search.php?", 0) == 0) {
            return SitePage(SearchPage({{"星际航线", "2024-02-01", target, 9, "/html/gndy/dyzz/20240201/"}}, 1));
        }
        if (target.find("/list_") != std::string::npos) {
            return SitePage(CategoryPage({{"片一", "2024-01-10", target, 7, "/html/gndy/dyzz/20240110/"},
                                          {"片二", "2024-01-11", target, 8, "/html/gndy/dyzz/20240111/"}},
                                         5));
        }
        const auto slash = target.rfind('/');
        return SitePage(
            DetailPage({"ftp://dl.example/" + target.substr(slash + 1, target.find('.', slash) - slash - 1) + ".mkv"}));
    });
}

QString ShownList(const TForm1& window)
{
    return window.NextGrid1->rowCount() > 0 ? window.NextGrid1->text(0, 2) : QString();
}

int ListRequests(const FixtureServer& server)
{
    int count = 0;
    for (const std::string& target : RequestTargets(server)) {
        count += target.find("/list_") != std::string::npos ? 1 : 0;
    }
    return count;
}

bool HasFocus(const TForm1& window, QWidget* control)
{
    QWidget* focus = window.focusWidget();
    return focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

// Key presses that carry each character as typed text, sent where the keyboard sends them.
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

// A loopback port whose socket is bound but not yet listening: connecting is refused until listen().
class LatePort {
public:
    LatePort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~LatePort()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LatePort(const LatePort&) = delete;
    LatePort& operator=(const LatePort&) = delete;

    int port() const { return port_; }
    bool comeUp() { return ::listen(fd_, 8) == 0; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

class KeyboardAndRecoveryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<TForm1> window_;
    QStringList opened_;

    // An approved, active window showing the first game list.
    void openWindow()
    {
        server_ = std::make_unique<FixtureServer>();
        ServeSite(*server_);
        window_ = OpenWindowOn(*server_, kGamesLoaded);
        QVERIFY(window_ != nullptr);
        window_->setBrowserOpener([this](const QString& address) { opened_ << address; });
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // A window on the server that is not approved yet (or never will be), shown and active.
    void openUnapprovedWindow()
    {
        window_ = std::make_unique<TForm1>(SettingsFor(*server_));
        window_->setBrowserOpener([](const QString&) {});
        window_->setQuitAction([] {});
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    void waitForBrowsing() { QTRY_VERIFY(window_->cbb1->isEnabled() && window_->btnSerach->isEnabled()); }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void cleanup()
    {
        window_.reset();
        server_.reset();
        opened_.clear();
    }

    // ---- Focus ----

    // Down alone walks through the categories: each loads its own list once (also from page 2, whose page box
    // the load sets back to 1), and the box has the focus again after.
    void arrowingThroughCategoriesLoadsEachInTurn()
    {
        openWindow();
        window_->Label2->clear();
        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        window_->cbb1->setCurrentIndex(0);
        window_->cbb1->setFocus();
        const char* lists[] = {"/html/gndy/china/list_4_1.html", "/html/gndy/oumei/list_7_1.html",
                               "/html/gndy/rihan/list_6_1.html"};
        const char* names[] = {"国内电影", "欧美电影", "日韩电影"};
        for (int i = 0; i < 3; ++i) {
            window_->Label2->clear();
            DisabledWatch disabled(window_->cbb1);
            const int listsBefore = ListRequests(*server_);
            QTest::keyClick(window_->cbb1, Qt::Key_Down);
            QVERIFY(WaitForStatus(*window_, ("【" + QString::fromUtf8(names[i]) + "】分类内容获取成功！").toUtf8()));
            QCOMPARE(ShownList(*window_), U(lists[i]));
            QVERIFY(disabled.seen);
            QCOMPARE(window_->Edit2->text(), U("1"));
            QTest::qWait(100);
            QCOMPARE(ListRequests(*server_), listsBefore + 1);
            QVERIFY2(HasFocus(*window_, window_->cbb1), qPrintable(window_->focusWidget()->objectName()));
        }
    }

    // The control that had the focus gets it back whether the job succeeded, failed or was stopped with Esc.
    void focusComesBackWhenTheJobEnds_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("status");
        QTest::newRow("success") << U("星") << U("【搜索：星】第 1 页");
        QTest::newRow("failure") << U("坏") << U("获取【搜索页】内容失败：服务器返回错误 500 Internal Server Error");
        QTest::newRow("Esc") << U("慢") << U("已取消");
    }

    void focusComesBackWhenTheJobEnds()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, status);
        openWindow();
        server_->on("/plus/search.php?kwtype=0&keyword=%BB%B5", ScriptedResponse::Status(500, "Internal Server Error"));
        server_->on("/plus/search.php?kwtype=0&keyword=%C2%FD",
                    ScriptedResponse::Stall("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n"));
        window_->edtSerach->setFocus();
        TypeText(window_->edtSerach, keyword);
        DisabledWatch disabled(window_->edtSerach);
        QTest::keyClick(window_->edtSerach, Qt::Key_Return);
        if (status == U("已取消")) {
            QTRY_VERIFY(!window_->edtSerach->isEnabled());
            QVERIFY(!HasFocus(*window_, window_->edtSerach));  // disabling moved it away
            QTest::keyClick(window_->focusWidget(), Qt::Key_Escape);
        }
        QVERIFY(WaitForStatus(*window_, status.toUtf8()));
        QVERIFY(disabled.seen);
        QVERIFY(HasFocus(*window_, window_->edtSerach));
    }

    // The user who moved the focus while the controls were off keeps it where it is.
    void focusMovedMeanwhileStaysPut()
    {
        openWindow();
        server_->on("/plus/search.php?kwtype=0&keyword=%C2%FD",
                    ScriptedResponse::Stall("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n"));
        window_->edtSerach->setFocus();
        TypeText(window_->edtSerach, U("慢"));
        QTest::keyClick(window_->edtSerach, Qt::Key_Return);
        QTRY_VERIFY(!window_->edtSerach->isEnabled());
        // Not the page box: disabling the search box moves the focus there by itself, along the Tab order.
        window_->NextGrid1->setFocus();
        QTest::keyClick(window_->NextGrid1, Qt::Key_Escape);
        QVERIFY(WaitForStatus(*window_, "已取消"));
        QVERIFY(HasFocus(*window_, window_->NextGrid1));
    }

    // Shift+F10 and the Menu key open the popup menu on the selected row; its second item (after the details)
    // copies that row.
    void keyboardOpensThePopupOnTheSelectedRow()
    {
        openWindow();
        FilmGrid* grid = window_->NextGrid1;
        grid->setFocus();
        grid->selectRow(1);
        QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(window_->pm1->isVisible());
        const QRect row = grid->visualRect(grid->model()->index(1, 0));
        QVERIFY(QRect(grid->viewport()->mapToGlobal(row.topLeft()), row.size()).contains(window_->pm1->pos()));
        QTest::keyClick(window_->pm1, Qt::Key_Down);
        QTest::keyClick(window_->pm1, Qt::Key_Down);
        QTest::keyClick(window_->pm1, Qt::Key_Return);
        QTRY_VERIFY(!window_->pm1->isVisible());
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        QCOMPARE(QGuiApplication::clipboard()->text(), U("ftp://dl.example/8.mkv\r\n"));

        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Menu);
        QTRY_VERIFY(window_->pm1->isVisible());
        QTest::keyClick(window_->pm1, Qt::Key_Escape);
        QTRY_VERIFY(!window_->pm1->isVisible());
    }

    // ---- The category box completes what is typed ----

    void typedTextCompletesAndLoadsOnce_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("target");
        QTest::newRow("first characters") << U("综") << U("综艺节目") << U("/html/zongyijiemu2009/list_89_1.html");
        QTest::newRow("two keys, one load") << U("欧美") << U("欧美电影") << U("/html/gndy/oumei/list_7_1.html");
        QTest::newRow("digits") << U("10") << U("1024电影") << U("/html/gndy/oumei/list_7_1.html");
        QTest::newRow("first match of several") << U("日韩") << U("日韩电影") << U("/html/gndy/rihan/list_6_1.html");
        QTest::newRow("typed on past the completion")
            << U("日韩电视") << U("日韩电视") << U("/html/tv/rihantv/list_8_1.html");
        QTest::newRow("names no category") << U("纪录片") << U("纪录片") << U("/html/gndy/dyzz/list_23_1.html");
    }

    void typedTextCompletesAndLoadsOnce()
    {
        QFETCH(QString, typed);
        QFETCH(QString, boxText);
        QFETCH(QString, target);
        openWindow();
        const int listsBefore = ListRequests(*server_);
        window_->cbb1->setFocus();
        QTest::keyClick(window_->cbb1, Qt::Key_A, Qt::ControlModifier);
        TypeText(window_->cbb1, typed);
        QCOMPARE(window_->cbb1->currentText(), boxText);
        QCOMPARE(window_->cbb1->lineEdit()->selectedText(), boxText.mid(typed.size()));

        const QString loaded = window_->cbb1->findText(boxText) < 0
                                   ? U("没有「") + boxText + U("」这个分类，已显示【最新电影】")
                                   : U("【") + boxText + U("】分类内容获取成功！");
        QVERIFY(WaitForStatus(*window_, loaded.toUtf8()));
        QCOMPARE(ShownList(*window_), target);
        QCOMPARE(ListRequests(*server_), listsBefore + 1);
        QCOMPARE(window_->selectedCategoryIndex(), window_->cbb1->findText(boxText));
        QTest::qWait(300);  // no late second load
        QCOMPARE(ListRequests(*server_), listsBefore + 1);
    }

    // Enter loads at once; Backspace takes the completed part away instead of completing it again.
    void enterLoadsAtOnceAndBackspaceDeletes()
    {
        openWindow();
        window_->cbb1->setFocus();
        QTest::keyClick(window_->cbb1, Qt::Key_A, Qt::ControlModifier);
        TypeText(window_->cbb1, U("欧"));
        QTest::keyClick(window_->cbb1, Qt::Key_Backspace);
        QCOMPARE(window_->cbb1->currentText(), U("欧"));
        TypeText(window_->cbb1, U("美"));
        QTest::keyClick(window_->cbb1, Qt::Key_Return);
        QCOMPARE(window_->cbb1->currentText(), U("欧美电影"));
        QTRY_COMPARE(CountRequests(*server_, "/html/gndy/oumei/list_7_1.html"), 1);
        QVERIFY(WaitForStatus(*window_, "【欧美电影】分类内容获取成功！"));
    }

    // Pinyin composing changes nothing; the committed characters complete and load like typed ones.
    void inputMethodCommitCompletesLikeTyping()
    {
        openWindow();
        window_->cbb1->setFocus();
        window_->cbb1->lineEdit()->selectAll();
        const int listsBefore = ListRequests(*server_);
        for (const char* composing : {"z", "zong", "zong'yi"}) {
            QInputMethodEvent preedit(U(composing), {});
            QApplication::sendEvent(window_->cbb1, &preedit);
        }
        QInputMethodEvent commit;
        commit.setCommitString(U("综艺"));
        QApplication::sendEvent(window_->cbb1, &commit);
        QCOMPARE(window_->cbb1->currentText(), U("综艺节目"));
        QVERIFY(WaitForStatus(*window_, "【综艺节目】分类内容获取成功！"));
        QCOMPARE(ShownList(*window_), U("/html/zongyijiemu2009/list_89_1.html"));
        QCOMPARE(ListRequests(*server_), listsBefore + 1);
    }

    // ---- Locked category lists say so ----

    void lockedCategoriesSaySoWhileSearchAndCopyWork_data()
    {
        QTest::addColumn<bool>("checkFails");
        QTest::addColumn<QString>("reason");
        QTest::newRow("check running") << false << U("正在检查版本，请稍候；搜索仍可使用");
        QTest::newRow("check failed") << true << U("分类浏览不可用：版本检查未通过，按 F5 重试；搜索仍可使用");
    }

    void lockedCategoriesSaySoWhileSearchAndCopyWork()
    {
        QFETCH(bool, checkFails);
        QFETCH(QString, reason);
        server_ = std::make_unique<FixtureServer>();
        ServeSite(*server_);
        server_->on("/version.html", checkFails
                                         ? ScriptedResponse::Status(404, "Not Found")
                                         : ScriptedResponse::Stall("HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n"));
        openUnapprovedWindow();
        if (checkFails) {
            QVERIFY(WaitForStatus(
                *window_, "版本检查失败，分类浏览不可用：服务器返回错误 404 Not Found。按 F5 重试；搜索仍可使用"));
        } else {
            QTRY_COMPARE(CountRequests(*server_, "/version.html"), 1);
            // From the first moment the status line says what the window waits for.
            QVERIFY(WaitForStatus(*window_, ("正在连接 " + server_->root() + "，正在检查版本……").c_str()));
        }
        QTRY_COMPARE(window_->cbb1->toolTip(), reason);

        // The locked controls look locked and say why; nothing picks or turns through them.
        QVERIFY(!window_->cbb1->isEnabled());
        QVERIFY(!window_->UpDown1->isEnabled());
        QCOMPARE(window_->UpDown1->toolTip(), reason);
        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);
        QCOMPARE(window_->Edit2->text(), U("1"));
        QCOMPARE(window_->UpDown1->position(), 1);

        window_->edtSerach->setText(U("星"));
        QTest::mouseClick(window_->btnSerach, Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, "【搜索：星】第 1 页"));
        window_->NextGrid1->selectRow(0);
        window_->N2->trigger();
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        QCOMPARE(QGuiApplication::clipboard()->text(), U("ftp://dl.example/9.mkv\r\n"));
        QCOMPARE(ListRequests(*server_), 0);
    }

    // ---- 重试 and F5 ----

    // Offline: 退出 is the default with the focus; 重试 probes again, the panel stays while there is no
    // network and goes once there is, and the version check and first list follow as at start.
    void retryAfterAnOfflineStart()
    {
        server_ = std::make_unique<FixtureServer>();
        ServeSite(*server_);
        LatePort probePort;
        QVERIFY(probePort.port() != 0);
        JobSettings settings = SettingsFor(*server_);
        settings.probeUrl = "http://127.0.0.1:" + std::to_string(probePort.port()) + "/";
        window_ = std::make_unique<TForm1>(settings);
        window_->setQuitAction([] { QFAIL("ended"); });
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QVERIFY(window_->GroupBox1->isVisible());
        QCOMPARE(QApplication::focusWidget(), window_->Button2);
        QVERIFY(window_->Button2->isDefault());
        QCOMPARE(window_->Button3->text(), U("重试"));
        QVERIFY(window_->Button3->geometry().right() < window_->Button2->geometry().left());
        QCOMPARE(window_->Button3->y(), window_->Button2->y());

        // Still offline: from the keyboard, Shift+Tab to 重试 and Enter.
        QTest::keyClick(window_->Button2, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), window_->Button3);
        QTest::keyClick(window_->Button3, Qt::Key_Return);
        QVERIFY(!window_->Button3->isEnabled());
        QTRY_VERIFY(window_->Button3->isEnabled());
        QVERIFY(window_->GroupBox1->isVisible());
        QCOMPARE(QApplication::focusWidget(), window_->Button3);
        QVERIFY(server_->requests().empty());

        QVERIFY(probePort.comeUp());
        QTest::keyClick(window_->Button3, Qt::Key_Return);
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QVERIFY(window_->GroupBox1->isHidden());
        QVERIFY(window_->Label1->isVisible());
        QCOMPARE(RequestTargets(*server_), (std::vector<std::string>{"/version.html", kGamesPage1}));
        QVERIFY(window_->NextGrid1->focusPolicy() != Qt::NoFocus);  // the controls are reachable again
    }

    // F5 loads the listing on screen again: the category list with its page, or the search.
    void f5ReloadsTheListingOnScreen()
    {
        openWindow();
        window_->Label2->clear();
        QTest::keyClick(window_->NextGrid1, Qt::Key_F5);
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QCOMPARE(CountRequests(*server_, kGamesPage1), 2);

        QTest::mouseClick(window_->UpDown1->upButton(), Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QTRY_COMPARE(ShownList(*window_), U("/html/game/list_19_2.html"));
        window_->Label2->clear();
        QTest::keyClick(window_->NextGrid1, Qt::Key_F5);
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QCOMPARE(CountRequests(*server_, "/html/game/list_19_2.html"), 2);
        QCOMPARE(window_->Edit2->text(), U("2"));

        window_->edtSerach->setText(U("星"));
        QTest::mouseClick(window_->btnSerach, Qt::LeftButton);
        QVERIFY(WaitForStatus(*window_, "【搜索：星】第 1 页"));
        window_->edtSerach->setText(U("别的"));  // F5 repeats the search on screen, not the box's text
        window_->Label2->clear();
        QTest::keyClick(window_->NextGrid1, Qt::Key_F5);
        QVERIFY(WaitForStatus(*window_, "【搜索：星】第 1 页"));
        QCOMPARE(CountRequests(*server_, "/plus/search.php?kwtype=0&keyword=%D0%C7"), 2);
    }

    // After a failed category pick the box names the failed category; F5 puts back and reloads what is shown,
    // so the status never names a list that was not loaded.
    void f5AfterAFailedPickReloadsTheListShown()
    {
        openWindow();
        server_->on("/html/gndy/china/list_4_1.html", ScriptedResponse::Status(500, "Internal Server Error"));
        window_->cbb1->setCurrentIndex(0);
        window_->cbb1->setFocus();
        QTest::keyClick(window_->cbb1, Qt::Key_Down);
        QVERIFY(WaitForStatus(*window_, "获取【国内电影】分类内容失败：服务器返回错误 500 Internal Server Error"));
        QCOMPARE(window_->cbb1->currentText(), U("游戏下载"));  // given back with its rows
        QCOMPARE(ShownList(*window_), QString::fromStdString(kGamesPage1));
        QTest::keyClick(window_->cbb1, Qt::Key_F5);
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QCOMPARE(window_->cbb1->currentText(), U("游戏下载"));
        QCOMPARE(CountRequests(*server_, kGamesPage1), 2);
    }

    // F5 after a failed version check runs the check again; approved, the first list loads as at start.
    void f5RunsAFailedVersionCheckAgain()
    {
        server_ = std::make_unique<FixtureServer>();
        ServeSite(*server_);
        server_->on("/version.html", ScriptedResponse::Status(503, "Service Unavailable"));
        openUnapprovedWindow();
        QVERIFY(WaitForStatus(
            *window_,
            "版本检查失败，分类浏览不可用：服务器返回错误 503 Service Unavailable。按 F5 重试；搜索仍可使用"));
        QTRY_COMPARE(window_->cbb1->toolTip(), U("分类浏览不可用：版本检查未通过，按 F5 重试；搜索仍可使用"));

        server_->on("/version.html", VersionPage("1.1.0.0"));
        QTest::keyClick(window_->NextGrid1, Qt::Key_F5);
        QCOMPARE(window_->cbb1->toolTip(), U("正在检查版本，请稍候；搜索仍可使用"));
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QTRY_VERIFY(window_->cbb1->toolTip().isEmpty());
        QCOMPARE(CountRequests(*server_, "/version.html"), 2);
        QVERIFY(window_->Edit2->isEnabled());
    }

    // ---- Honest texts ----

    void emptyResultsSaySo_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("status");
        QTest::newRow("search") << true << U("【搜索：无】没有找到影片");
        QTest::newRow("category page") << false << U("【国内电影】第 1 页没有影片");
    }

    void emptyResultsSaySo()
    {
        QFETCH(bool, search);
        QFETCH(QString, status);
        openWindow();
        server_->on("/plus/search.php?kwtype=0&keyword=%CE%DE", SitePage(SearchPage({}, std::nullopt)));
        server_->on("/html/gndy/china/list_4_1.html", SitePage(CategoryPage({}, 1)));
        if (search) {
            window_->edtSerach->setText(U("无"));
            QTest::mouseClick(window_->btnSerach, Qt::LeftButton);
        } else {
            window_->cbb1->setCurrentIndex(0);
            window_->cbb1->setFocus();
            QTest::keyClick(window_->cbb1, Qt::Key_Down);
        }
        QVERIFY(WaitForStatus(*window_, status.toUtf8()));
        QCOMPARE(window_->NextGrid1->rowCount(), 0);
    }

    // After Esc or a failed page turn the page box shows the page of the listing on screen, and the spinner
    // goes on from there.
    void pageBoxGoesBackToTheShownPage_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::newRow("Esc") << true;
        QTest::newRow("failed page turn") << false;
    }

    void pageBoxGoesBackToTheShownPage()
    {
        QFETCH(bool, stall);
        openWindow();
        server_->on("/html/game/list_19_2.html",
                    stall ? ScriptedResponse::Stall("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n")
                          : ScriptedResponse::Status(404, "Not Found"));
        window_->Edit2->setFocus();
        QTest::keyClick(window_->Edit2, Qt::Key_Right);
        QCOMPARE(window_->Edit2->text(), U("2"));
        if (stall) {
            QTRY_COMPARE(CountRequests(*server_, "/html/game/list_19_2.html"), 1);
            QTest::keyClick(window_->Edit2, Qt::Key_Escape);
            QCOMPARE(StatusText(*window_), U("已取消"));
        } else {
            QVERIFY(WaitForStatus(*window_, "获取【游戏下载】分类内容失败：服务器返回错误 404 Not Found"));
        }
        QCOMPARE(window_->Edit2->text(), U("1"));
        QCOMPARE(window_->UpDown1->position(), 1);
        // The rows on screen before the turn are back, and their links with them.
        QCOMPARE(window_->NextGrid1->rowCount(), 2);
        QCOMPARE(ShownList(*window_), QString::fromStdString(kGamesPage1));
        window_->NextGrid1->selectRow(1);
        window_->N2->trigger();
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        QCOMPARE(QGuiApplication::clipboard()->text(), U("ftp://dl.example/8.mkv\r\n"));
        window_->Edit2->setFocus();
        const int listsBefore = ListRequests(*server_);
        QTest::qWait(100);
        QCOMPARE(ListRequests(*server_), listsBefore);  // setting it back loads nothing
        QVERIFY(HasFocus(*window_, window_->Edit2));

        server_->on("/html/game/list_19_2.html", SitePage(CategoryPage({{"第二页", "2024-01-01", "p2", 3}}, 5)));
        QTest::keyClick(window_->Edit2, Qt::Key_Right);
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        QCOMPARE(window_->Edit2->text(), U("2"));
        QCOMPARE(window_->NextGrid1->text(0, 0), U("第二页"));
    }

    // ---- The film's page in the browser ----

    void openInBrowserOpensTheSelectedFilmsPage()
    {
        openWindow();
        const QList<QAction*> items = window_->pm1->actions();
        QVERIFY(items.indexOf(window_->mniOpenPage) > items.indexOf(window_->N2));
        QVERIFY(items.indexOf(window_->mniOpenPage) < items.indexOf(window_->N1));
        QCOMPARE(window_->mniOpenPage->text(), U("在浏览器中打开"));

        window_->NextGrid1->clearSelection();  // a load selects its first film
        window_->mniOpenPage->trigger();
        QCOMPARE(StatusText(*window_), U("请先选择一部影片"));
        window_->NextGrid1->selectRow(1);
        window_->mniOpenPage->trigger();
        QCOMPARE(opened_, QStringList{QString::fromStdString(server_->url("/html/gndy/dyzz/20240111/8.html"))});
        QCOMPARE(StatusText(*window_), U("已在浏览器中打开影片页"));
    }

    // With no film selected the popup's film items are off; Ctrl+C follows the controls again once it is gone.
    void thePopupOffersOnlyWhatCanBeDone()
    {
        openWindow();
        window_->NextGrid1->clearSelection();
        for (const bool selected : {false, true}) {
            if (selected) {
                window_->NextGrid1->selectRow(0);
            }
            window_->pm1->popup(window_->mapToGlobal(QPoint(20, 20)));
            for (QAction* item : {window_->N2, window_->N3, window_->mniOpenPage}) {
                QCOMPARE(item->isEnabled(), selected);
            }
            window_->pm1->hide();
            QTRY_VERIFY(window_->N2->isEnabled());
        }
    }

    // No browser could be started: the status names the address, and nothing claims the page was opened.
    void aBrowserThatCannotStartIsNoSuccess()
    {
        openWindow();
        window_->setBrowserLauncher([](const QString&) { return false; });
        window_->NextGrid1->selectRow(0);
        window_->mniOpenPage->trigger();
        const QString address = QString::fromStdString(server_->url("/html/gndy/dyzz/20240110/7.html"));
        QCOMPARE(StatusText(*window_), U("无法打开浏览器：") + address);
    }

    void openInBrowserRefusesAnythingOffTheSite_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("another host") << U("http://films.example.net/html/1.html");
        QTest::newRow("root as a host prefix") << U("ROOT.evil.example/html/1.html");
        QTest::newRow("root with user info") << U("ROOT@evil.example/html/1.html");
        QTest::newRow("https") << U("https://127.0.0.1/html/1.html");
        QTest::newRow("file") << U("file:///etc/passwd");
        QTest::newRow("script") << U("javascript:alert(1)");
        QTest::newRow("space") << U("ROOT/html/1.html --new-window http://evil.example/");
        QTest::newRow("line break") << U("ROOT/html/1.html\nhttp://evil.example/");
    }

    void openInBrowserRefusesAnythingOffTheSite()
    {
        QFETCH(QString, link);
        openWindow();
        link.replace(U("ROOT"), QString::fromStdString(server_->root()));
        window_->surface().clearRows();
        window_->surface().addRows({{"外站", "2024-01-01", "", link.toStdString()}});
        window_->NextGrid1->selectRow(0);
        window_->mniOpenPage->trigger();
        QVERIFY(opened_.isEmpty());
        QCOMPARE(StatusText(*window_), U("拒绝打开：影片页不在本站"));
    }
};

QTEST_MAIN(KeyboardAndRecoveryTest)
#include "KeyboardAndRecoveryTest.moc"
