// The film details dialog on real widgets (offscreen): a scripted detail page whose files are on a real FTP
// server, and a real aria2c that must receive exactly the checked addresses.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "site/CodePage.h"
#include "tests/support/DownloadServers.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/SilentServer.h"
#include "ui/FilmDetailsDialog.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

using namespace std::chrono_literals;

constexpr int kLongWait = 30'000;  // ms; conditions are waited for, this only ends a broken run

// Takes UTF-8 bytes from std::string into a QString, so expected texts can be written as Chinese
// literals.
QString U(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Builds a detail page: the fields sit inside the Zoom div, then comes a 【下载地址】 paragraph, then
// one table per address whose link target and text are both that address. The whole page goes
// through Utf8ToCp936 before it is served.
std::string DetailPage(const std::string& fields, const std::vector<std::string>& addresses)
{
    std::string page = "<html><body><div id=\"Zoom\"><p>" + fields + "</p><p>【下载地址】</p>";
    for (const std::string& address : addresses) {
        page += "<table><tr><td><a href=\"" + address + "\">" + address + "</a></td></tr></table>";
    }
    return Utf8ToCp936(page + "</div></body></html>");
}

}  // namespace

// One FTP server, one scripted site and one state folder serve every slot; copied_ gathers what
// the dialogs hand to copyText.
class FilmDetailsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FtpServer> ftp_;
    std::unique_ptr<FixtureServer> site_;
    std::unique_ptr<TemporaryFolder> state_;
    std::vector<std::string> addresses_;
    std::vector<std::string> copied_;

    // copyText goes into copied_ instead of the clipboard. stateFile lies in the shared state
    // folder, so a size saved by one dialog is read by the next one opened here.
    std::unique_ptr<FilmDetailsDialog> open(const std::string& target, FtpSizeLimits sizeLimits = {},
                                            Aria2Endpoint aria2 = {})
    {
        FilmDetailsServices services;
        services.sizeLimits = sizeLimits;
        services.aria2 = std::move(aria2);
        services.copyText = [this](const std::string& text) { copied_.push_back(text); };
        services.stateFile = (state_->path() / "windows.ini").string();
        auto dialog = std::make_unique<FilmDetailsDialog>(
            FilmDetailsFilm{"海港往事", "◎一个港口的故事", site_->url(target)}, std::move(services));
        dialog->show();
        return dialog;
    }

    // Column 2 holds a row's size or failure. The result is empty while the row does not exist, so
    // QTRY may poll before the list fills.
    static QString SizeText(const FilmDetailsDialog& dialog, int row)
    {
        const QTreeWidgetItem* item = dialog.filesView->topLevelItem(row);
        return item == nullptr ? QString() : item->text(2);
    }

    // The check state of column 0 for each row, top to bottom.
    static std::vector<Qt::CheckState> Checks(const FilmDetailsDialog& dialog)
    {
        std::vector<Qt::CheckState> states;
        for (int row = 0; row < dialog.filesView->topLevelItemCount(); ++row) {
            states.push_back(dialog.filesView->topLevelItem(row)->checkState(0));
        }
        return states;
    }

private slots:
    void initTestCase()
    {
        // Without this, closing the last dialog would quit the application while the tests still
        // run.
        QApplication::setQuitOnLastWindowClosed(false);
        ftp_ = std::make_unique<FtpServer>();
        site_ = std::make_unique<FixtureServer>();
        state_ = std::make_unique<TemporaryFolder>();
        // Only the 1080p and 720p files are served: 1536 bytes show as 1536 / 1024 = "1.5 KB", and
        // 700 bytes, below 1024, as "700 B".
        addresses_ = {ftp_->root() + "/7/海港往事.1080p.mkv", ftp_->root() + "/7/海港往事.720p.mkv",
                      ftp_->root() + "/7/海港往事.480p.mkv"};
        ftp_->serve(addresses_[0], std::string(1536, 'a'));
        ftp_->serve(addresses_[1], std::string(700, 'b'));  // the 480p file is gone
        // The 主演 field has a continuation line of full-width spaces and a bold name. The dialog
        // must keep it as three U+3000 spaces and the name without its tags.
        site_->on("/film.html", ScriptedResponse::Ok(DetailPage("◎译　　名　Harbour Days<br />◎主　　演　梁甲<br />"
                                                                "　　　　　　<b>陈乙</b><br />◎简　　介　港口。",
                                                                addresses_)));
        site_->on("/plain.html", ScriptedResponse::Ok(DetailPage("没有字段的页面", {addresses_[0]})));
        // A response that never completes, so the fetch is still under way when Esc closes the
        // dialog.
        site_->on("/stall.html", ScriptedResponse::Stall());
    }

    void showsFieldsFilesAndSizesAsTheyCome()
    {
        const auto dialog = open("/film.html");
        // The page is fetched asynchronously, so a spy attached after show still sees fieldsRead,
        // and it must see it exactly once.
        QSignalSpy read(dialog.get(), &FilmDetailsDialog::fieldsRead);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->filesView->topLevelItemCount(), 3, kLongWait);
        QCOMPARE(read.count(), 1);
        QCOMPARE(dialog->fieldsView->toPlainText(),
                 U("译名：Harbour Days\n主演：梁甲\n\u3000\u3000\u3000陈乙\n简介：港口。\n"));
        // Three fields: 译名, 主演 with its continuation line, and 简介.
        QCOMPARE(dialog->fields().size(), 3u);
        QCOMPARE(dialog->filesView->topLevelItem(0)->text(0), U("海港往事.1080p.mkv"));
        QCOMPARE(dialog->filesView->topLevelItem(0)->text(1), U(ftp_->root().substr(6)));
        // Every file starts checked.
        QCOMPARE(Checks(*dialog), (std::vector<Qt::CheckState>(3, Qt::Checked)));
        QTRY_COMPARE_WITH_TIMEOUT(SizeText(*dialog, 0), U("1.5 KB"), kLongWait);
        QTRY_COMPARE_WITH_TIMEOUT(SizeText(*dialog, 1), U("700 B"), kLongWait);
        QTRY_COMPARE_WITH_TIMEOUT(SizeText(*dialog, 2), U("无法访问：文件不存在"), kLongWait);
    }

    void aPageWithoutFieldsShowsTheGridsTitleAndIntroAndAFailedFetchSaysWhy()
    {
        const auto plain = open("/plain.html");
        QTRY_COMPARE_WITH_TIMEOUT(plain->filesView->topLevelItemCount(), 1, kLongWait);
        // With no ◎ fields on the page, the dialog shows the film's own title and intro joined by
        // a newline, and fields() stays empty.
        QCOMPARE(plain->fieldsView->toPlainText(), U("海港往事\n◎一个港口的故事"));
        QVERIFY(plain->fields().empty());

        const auto missing = open("/missing.html");
        // /missing.html was never registered, so the fixture server answers 404, and the status
        // gives that reason.
        QTRY_COMPARE_WITH_TIMEOUT(missing->statusLabel->text(), U("获取影片详情失败：服务器返回错误 404 Not Found"),
                                  kLongWait);
        // Plain text, so nothing from a server's error text is read as markup.
        QCOMPARE(missing->statusLabel->textFormat(), Qt::PlainText);
        QCOMPARE(missing->filesView->topLevelItemCount(), 0);
        QCOMPARE(missing->fieldsView->toPlainText(), U("海港往事\n◎一个港口的故事"));

        // An empty link means no fetch, so the status is there as soon as the dialog is built.
        FilmDetailsDialog withoutPage({"海港往事", "", ""}, {});
        QCOMPARE(withoutPage.statusLabel->text(), U("该影片没有下载地址页"));
    }

    void keyboardChoosesFilesAndOnlyTheCheckedAreCopiedAndSent()
    {
        Aria2Daemon aria2("dialog-secret");
        const auto dialog = open("/film.html", {}, aria2.endpoint());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->filesView->topLevelItemCount(), 3, kLongWait);
        dialog->activateWindow();
        dialog->filesView->setFocus();
        QWidget* list = dialog->filesView;

        // Down makes row 1 current and Space unchecks it: Checked, Unchecked, Checked.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(Checks(*dialog), (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked}));
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Checks(*dialog), (std::vector<Qt::CheckState>(3, Qt::Checked)));
        // Trace from all checked with row 1 current: Space unchecks 1, Down then Space unchecks 2,
        // Up then Space checks 1 again, giving Checked, Checked, Unchecked.
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(Checks(*dialog), (std::vector<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Unchecked}));

        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        // One copyText call for rows 0 and 1, each address followed by "\r\n".
        QCOMPARE(copied_, (std::vector<std::string>{addresses_[0] + "\r\n" + addresses_[1] + "\r\n"}));
        QCOMPARE(dialog->statusLabel->text(), U("下载地址复制成功!"));

        // Only the first file goes to aria2.
        dialog->filesView->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        // The send button is disabled while the send runs; its re-enabling marks the end.
        QTest::mouseClick(dialog->btnSend, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->btnSend->isEnabled(), kLongWait);
        QCOMPARE(dialog->statusLabel->text(), U("已发送 1 个下载任务到 aria2"));
        // A download that ends between two calls shows in both lists: each counts once by its GID.
        std::map<std::string, std::string> uris;
        for (const std::string& list : {aria2.call("aria2.tellActive"), aria2.call("aria2.tellStopped", "[0, 100]"),
                                        aria2.call("aria2.tellWaiting", "[0, 100]")}) {
            for (const auto& download : nlohmann::json::parse(list)) {
                uris[download["gid"].get<std::string>()] = download["files"][0]["uris"][0]["uri"].get<std::string>();
            }
        }
        QCOMPARE(uris.size(), 1u);
        // aria2 keeps the address percent-encoded.
        QCOMPARE(QUrl::fromPercentEncoding(QByteArray::fromStdString(uris.begin()->second)), U(addresses_[0]));

        // Nothing checked: nothing copied or sent, and the dialog says so.
        dialog->filesView->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(dialog->btnCopy, Qt::LeftButton);
        // Still only the earlier copy: with nothing checked, copyText is not called.
        QCOMPARE(copied_.size(), 1u);
        QCOMPARE(dialog->statusLabel->text(), U("请先勾选要下载的文件"));
    }

    void aria2sRefusalShowsInTheStatus()
    {
        // Destroying the server frees its port, so connecting to it is refused.
        std::uint16_t closedPort = 0;
        {
            FixtureServer closed;
            closedPort = closed.port();
        }
        const auto dialog = open("/film.html", {}, {"http://127.0.0.1:" + std::to_string(closedPort) + "/jsonrpc", ""});
        QTRY_COMPARE_WITH_TIMEOUT(dialog->filesView->topLevelItemCount(), 3, kLongWait);
        // Called directly rather than through a click; the outcome is the same button cycle.
        dialog->sendChecked();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->btnSend->isEnabled(), kLongWait);
        // QVERIFY2 prints the actual status when the prefix does not match.
        QVERIFY2(dialog->statusLabel->text().startsWith(U("发送到 aria2 失败")),
                 qPrintable(dialog->statusLabel->text()));
    }

    void escClosesAndCancelsAStalledFetchAndTheSizeIsRemembered()
    {
        auto dialog = open("/stall.html");
        // The size set here is written to stateFile, and the next dialog must open at 777×555.
        dialog->resize(777, 555);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        dialog.reset();  // at once: the stalled fetch, which Esc stopped, holds nothing of the dialog

        const auto again = open("/film.html");
        QCOMPARE(again->size(), QSize(777, 555));
    }

    void closingStopsTheSizeChecksAndTheirConnections()
    {
        SilentServer silent;
        site_->on("/silent.html", ScriptedResponse::Ok(DetailPage("◎片名　甲", {silent.root() + "/a.mkv"})));
        // Ten minutes per address, so the size check cannot end on its own within the test, and
        // its row stays at "…".
        auto dialog = open("/silent.html", {.perAddress = 10min});
        const int connection = silent.accept(30s);
        QVERIFY(connection >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(SizeText(*dialog, 0), U("…"), kLongWait);
        dialog->close();
        // Closing alone, before the dialog is destroyed, must close the size check's connection;
        // ClosedByPeer waits up to 30 s for that.
        QVERIFY(ClosedByPeer(connection, 30s));
        dialog.reset();
    }

    void closingDuringASendStopsIt()
    {
        SilentServer silent;  // an aria2 that takes the connection and never answers
        // The silent server's root with its six-character scheme dropped, used as an HTTP JSON-RPC
        // address.
        const std::string rpc = "http://" + silent.root().substr(6) + "/jsonrpc";
        auto dialog = open("/film.html", {}, {rpc, ""});
        QTRY_COMPARE_WITH_TIMEOUT(dialog->filesView->topLevelItemCount(), 3, kLongWait);
        dialog->sendChecked();
        const int connection = silent.accept(30s);
        QVERIFY(connection >= 0);
        dialog.reset();  // gone with its send under way: the send stops, and its answer has nowhere to go
        QVERIFY(ClosedByPeer(connection, 30s));
        // Delivers whatever was posted while the send was stopped, so a late answer to the
        // destroyed dialog happens inside this test.
        QCoreApplication::sendPostedEvents();
    }

    void aDeadFileSaysWhyInItsRow()
    {
        // Nothing listens on the address of a server that was just stopped: the row says why at once.
        std::uint16_t closedPort = 0;
        {
            FixtureServer closed;
            closedPort = closed.port();
        }
        const std::string dead = "ftp://127.0.0.1:" + std::to_string(closedPort) + "/a.mkv";
        site_->on("/dead.html", ScriptedResponse::Ok(DetailPage("◎片名　甲", {dead})));
        // Refusal comes at once, well before the 300 ms limit, so the row gives the refusal and
        // not a timeout.
        const auto dialog = open("/dead.html", {.perAddress = 300ms});
        QTRY_COMPARE_WITH_TIMEOUT(SizeText(*dialog, 0), U("无法访问：连接被拒绝"), kLongWait);
    }
};

QTEST_MAIN(FilmDetailsDialogTest)
#include "FilmDetailsDialogTest.moc"
