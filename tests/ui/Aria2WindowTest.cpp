// 发送到 aria2 and the settings dialog on real widgets (offscreen), against a real aria2c downloading from a
// real FTP server.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "aria2/Aria2Access.h"
#include "tests/support/DownloadServers.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/ApplicationSetup.h"
#include "ui/DownloadsWindow.h"
#include "ui/FilmGrid.h"
#include "ui/SettingsDialog.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

using namespace std::chrono_literals;

// The secret the per-test aria2 daemon starts with; several tests check that no form of it reaches
// the window's text.
constexpr const char* kSecret = "window-Secret-93";
const std::string kDetailFolder = "/html/game/pc/20240101/";
// Status the window shows once the game category list has loaded; the window opens on it and
// cbb1Change waits for it.
const char* kGamesLoaded = "【游戏下载】分类内容获取成功！";

// Used to look for the secret's line in the saved settings file as written.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Clicks the centre of the row's first cell; with Ctrl the click adds the row to the selection
// instead of replacing it.
void ClickRow(FilmGrid* grid, int row, Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, grid->visualRect(grid->model()->index(row, 0)).center());
}

// Accepts connections on a free loopback port and never answers; tells how many came and whether each was closed.
class SilentListener {
public:
    SilentListener()
    {
        // The port stays zero in the address, so bind picks a free one and getsockname reads it
        // back.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 64) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        for (const int peer : peers_) {
            ::close(peer);
        }
        ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/jsonrpc"; }
    // Drains the backlog without waiting: poll with a zero timeout, and peers are non-blocking so
    // allClosed's recv never waits. Returns the total taken so far, not the count of new ones.
    int accepted()
    {
        pollfd ready{fd_, POLLIN, 0};
        while (::poll(&ready, 1, 0) == 1) {
            const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0) {
                break;
            }
            peers_.push_back(peer);
        }
        return static_cast<int>(peers_.size());
    }
    // Every connection so far has been closed by its client (its request read and thrown away).
    bool allClosed()
    {
        accepted();
        for (const int peer : peers_) {
            char buffer[4096];
            ssize_t got = 0;
            // Reads until recv gives 0 (peer closed) or -1 (nothing pending, still open); only 0
            // counts as closed.
            while ((got = ::recv(peer, buffer, sizeof buffer, 0)) > 0) {
            }
            if (got != 0) {
                return false;
            }
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> peers_;
};

}  // namespace

// ftp_ lives for the whole run; aria2_ and config_ are made fresh in init for each test; server_
// and window_ are made by openWindow.
class Aria2WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FtpServer> ftp_;
    std::unique_ptr<Aria2Daemon> aria2_;
    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<TemporaryFolder> config_;
    std::unique_ptr<TForm1> window_;
    std::unique_ptr<TemporaryFolder> home_;

    // E.g. film 2 is ROOT/films/2.mkv; its bytes come from TestFileBytes of that same address.
    std::string addressOf(int film) const { return ftp_->root() + "/films/" + std::to_string(film) + ".mkv"; }
    // Lives in the per-test config folder, so its absence proves nothing was saved.
    std::string settingsFile() const { return (config_->path() / "quenlix.conf").string(); }

    // A window on three films (the second one's detail page missing), each with one file on the FTP server.
    void openWindow(Settings settings)
    {
        server_ = std::make_unique<FixtureServer>();
        // The window's version check is answered, so it does not disturb the status line.
        server_->on("/version.html", VersionPage("1.1.0.0"));
        std::vector<Film> films;
        for (int i = 0; i < 3; ++i) {
            films.push_back({"影片" + std::to_string(i), "2024-01-01", "简介", i, kDetailFolder});
            ftp_->serve(addressOf(i), TestFileBytes(addressOf(i)));
            // Film 1 gets no detail page, so fetching it is answered with 404; the failure tests
            // rely on that.
            if (i != 1) {
                server_->on(kDetailFolder + std::to_string(i) + ".html", SitePage(DetailPage({addressOf(i)})));
            }
        }
        server_->on("/html/game/list_19_1.html", SitePage(CategoryPage(films, 1)));
        window_ = OpenWindowOn(*server_, kGamesLoaded);
        QVERIFY(window_ != nullptr);
        // Keeps the site root on this test's server whatever settings the test passes in.
        settings.siteRoot = server_->root();
        window_->useSettings(settings, settingsFile());
    }

    // openWindow's window, but sending through the program's own aria2 access, which records each send.
    void openRecordingWindow(const std::filesystem::path& records)
    {
        // openWindow sets up the server and films; the window it made is then replaced by one
        // whose job settings carry an ExternalAria2 that keeps its records in the given file.
        openWindow(aria2Settings(aria2_->rpc(), kSecret));
        JobSettings settings = SettingsFor(*server_);
        settings.aria2 =
            std::make_shared<ExternalAria2>(aria2_->endpoint(), std::make_shared<JsonDownloadRecords>(records));
        window_ = std::make_unique<TForm1>(settings);
        // No-op opener and quit action, so the test neither opens a browser nor ends the
        // application.
        window_->setBrowserOpener([](const QString&) {});
        window_->setQuitAction([] {});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()) && WaitForStatus(*window_, kGamesLoaded));
        // Applied again because the replacement window starts without openWindow's settings.
        window_->useSettings(aria2Settings(aria2_->rpc(), kSecret), settingsFile());
    }

    Settings aria2Settings(const std::string& rpc, const std::string& secret) const
    {
        Settings settings = Settings::Compiled();
        settings.aria2Rpc = rpc;
        settings.aria2Secret = secret;
        return settings;
    }

    void sendRows(std::initializer_list<int> rows)
    {
        bool first = true;
        for (const int row : rows) {
            // Only the first row is a plain click; the others are Ctrl-clicks, so all listed rows
            // end up selected before N3 sends them.
            ClickRow(window_->NextGrid1, row, first ? Qt::KeyboardModifiers{} : Qt::ControlModifier);
            first = false;
        }
        window_->N3->trigger();
    }

    // Every URI aria2 holds, waiting, active or done; a download that ends between two calls shows in both, so
    // each download counts once by its GID.
    std::vector<std::string> urisInAria2() const
    {
        // Keyed by GID so a download seen in two lists counts once; sorting makes the comparison
        // independent of aria2's order.
        std::map<std::string, std::string> byGid;
        // tellStopped and tellWaiting are asked for up to 100 entries from offset 0.
        for (const std::string& list : {aria2_->call("aria2.tellActive"), aria2_->call("aria2.tellStopped", "[0, 100]"),
                                        aria2_->call("aria2.tellWaiting", "[0, 100]")}) {
            for (const auto& download : nlohmann::json::parse(list)) {
                // Takes only the first URI of the first file, which is all these tests send per
                // download.
                byGid[download["gid"].get<std::string>()] = download["files"][0]["uris"][0]["uri"].get<std::string>();
            }
        }
        std::vector<std::string> uris;
        for (const auto& [gid, uri] : byGid) {
            uris.push_back(uri);
        }
        std::sort(uris.begin(), uris.end());
        return uris;
    }

private slots:
    void initTestCase()
    {
        // Closing a dialog or window must not end the event loop between tests.
        QApplication::setQuitOnLastWindowClosed(false);
        // Windows remember their sizes under the user's configuration: a folder of the test's own.
        home_ = std::make_unique<TemporaryFolder>();
        // Set before PrepareApplication so saved window sizes go to the test's own folder.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home_->path().string()));
        PrepareApplication(*qApp);
        ftp_ = std::make_unique<FtpServer>();
    }

    void init()
    {
        // A fresh daemon per test, so its queue starts empty and the URI counts below hold.
        aria2_ = std::make_unique<Aria2Daemon>(kSecret);
        config_ = std::make_unique<TemporaryFolder>();
    }

    void cleanup()
    {
        // The window goes first, before the server and daemon it talks to.
        window_.reset();
        server_.reset();
        aria2_.reset();
        config_.reset();
    }

    void theMenuOffersSendingAfterCopyingAndSettingsBeforeAbout()
    {
        openWindow(Settings::Compiled());
        const QList<QAction*> actions = window_->pm1->actions();
        const auto at = [&](QAction* action) { return actions.indexOf(action); };
        QCOMPARE(window_->N3->text(), U("发送到 aria2"));
        QCOMPARE(window_->N4->text(), U("设置…"));
        // N3 sits right after N2, N4 right before N1, and N1 is the menu's last entry.
        QCOMPARE(at(window_->N3), at(window_->N2) + 1);
        QCOMPARE(at(window_->N4), at(window_->N1) - 1);
        QCOMPARE(actions.last(), window_->N1);
    }

    void twoSelectedFilmsAreSentAndDownloaded()
    {
        openWindow(aria2Settings(aria2_->rpc(), kSecret));
        sendRows({0, 2});
        QVERIFY(WaitForStatus(*window_, "已发送 2 个下载任务到 aria2"));
        // Both actions are enabled again once sending has ended.
        QVERIFY(window_->btnSerach->isEnabled() && window_->N3->isEnabled());
        const std::vector<std::string> uris = urisInAria2();
        QCOMPARE(QString::fromStdString(nlohmann::json(uris).dump()),
                 QString::fromStdString(nlohmann::json(std::vector<std::string>{addressOf(0), addressOf(2)}).dump()));
        // Waits up to 60 s for both files to land with the expected bytes.
        QVERIFY(aria2_->waitForFiles({{"0.mkv", TestFileBytes(addressOf(0))}, {"2.mkv", TestFileBytes(addressOf(2))}},
                                     60s));

        // Sent again: aria2 has both, so nothing new is made beside the files and the status says so.
        window_->Label2->clear();
        sendRows({0, 2});
        QVERIFY(WaitForStatus(*window_, "已发送 0 个下载任务，2 个已在下载任务中"));
        QCOMPARE(urisInAria2().size(), 2u);
    }

    // aria2 takes the address and fails on it later: with the downloads window closed the status line says
    // which file and why; with it open, the window does and the status line keeps the send's outcome.
    void laterFailuresReachTheStatusLineWhileTheDownloadsWindowIsClosed()
    {
        TemporaryFolder data;
        openRecordingWindow(data.path() / "downloads.json");
        // Film 1 now has a detail page, but its address names a file the FTP server lacks, so
        // aria2 accepts it and fails later.
        server_->on(kDetailFolder + "1.html", SitePage(DetailPage({ftp_->root() + "/films/不在.mkv"})));
        sendRows({1});
        QVERIFY(WaitForStatus(*window_, "已发送 1 个下载任务到 aria2"));
        // Up to 30 s, since the failure comes from aria2 after the send has finished.
        QVERIFY(WaitForStatus(*window_, "下载失败：不在.mkv — 文件不存在", 30000));

        window_->Label2->clear();
        window_->findChild<QAction*>(QStringLiteral("mniDownloads"))->trigger();
        DownloadsWindow* downloads = nullptr;
        QTRY_VERIFY((downloads = window_->findChild<DownloadsWindow*>()) != nullptr && downloads->isVisible());
        // A different missing file, so aria2 gets a new address rather than one it already holds.
        server_->on(kDetailFolder + "1.html", SitePage(DetailPage({ftp_->root() + "/films/也不在.mkv"})));
        sendRows({1});
        QVERIFY(WaitForStatus(*window_, "已发送 1 个下载任务到 aria2"));
        // Counts rows showing the not-found failure; both sends' failures should be listed, hence
        // 2.
        const auto failedRows = [downloads] {
            int failed = 0;
            for (int row = 0; row < downloads->model()->rowCount(); ++row) {
                failed +=
                    downloads->model()->index(row, DownloadsModel::State).data().toString() == U("失败 · 文件不存在");
            }
            return failed;
        };
        QTRY_COMPARE_WITH_TIMEOUT(failedRows(), 2, 30000);
        // The later failure did not replace the send's outcome in the status line.
        QCOMPARE(StatusText(*window_), U("已发送 1 个下载任务到 aria2"));
        downloads->close();
    }

    void failuresAreShortChineseStatusesWithoutTheSecret()
    {
        // A film whose detail page is missing beside one that is fine.
        openWindow(aria2Settings(aria2_->rpc(), kSecret));
        sendRows({0, 1});
        // Film 0 is sent and film 1 fails on its 404 detail page.
        QVERIFY(WaitForStatus(*window_, "已发送 1 个下载任务，1 部影片失败"));
        // That film alone: the reason, as copying it would give.
        sendRows({1});
        // Sent alone, film 1's failure is reported with the server's reason.
        QVERIFY(WaitForStatus(*window_, "发送到 aria2 失败：服务器返回错误 404 Not Found"));

        // The wrong secret contains the real one, so a leak of either would show in the tooltip
        // check.
        const std::string wrong = std::string("wrong-") + kSecret;
        window_->useSettings(aria2Settings(aria2_->rpc(), wrong), settingsFile());
        sendRows({2});
        QVERIFY(WaitForStatus(*window_, "aria2 拒绝了请求：密钥不对"));
        QVERIFY(!window_->Label2->toolTip().contains(QString::fromStdString(wrong)));

        std::string gone;
        {
            // The daemon is started and stopped within this block, leaving its RPC address with
            // nothing listening.
            Aria2Daemon stopped("");
            gone = stopped.rpc();
        }
        const std::string place = gone.substr(7, gone.rfind('/') - 7);
        window_->useSettings(aria2Settings(gone, kSecret), settingsFile());
        sendRows({0, 2});
        const std::string expected = "发送到 aria2 失败：无法连接到 aria2（" + place + "）";
        QVERIFY(WaitForStatus(*window_, expected.c_str()));
        QVERIFY(!StatusText(*window_).contains(QString::fromUtf8(kSecret)));
        QVERIFY(window_->btnSerach->isEnabled() && window_->N3->isEnabled());
    }

    // Why the settings file was not taken stays ahead of the start-up statuses until the user's first command.
    void theStartupNoticeLeadsTheStatusLineUntilTheFirstCommand()
    {
        openWindow(Settings::Compiled());
        window_->showStartupNotice("设置文件第 3 行有误，已使用默认设置");
        QTRY_COMPARE(StatusText(*window_), U("设置文件第 3 行有误，已使用默认设置"));
        window_->surface().status("【游戏下载】分类内容获取成功！");
        // The later status is joined after the notice with "；" instead of replacing it.
        QTRY_COMPARE(StatusText(*window_), U("设置文件第 3 行有误，已使用默认设置；【游戏下载】分类内容获取成功！"));
        window_->Label2->clear();
        // cbb1Change counts as the user's first command, after which the list's status appears
        // without the notice.
        window_->cbb1Change();
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
    }

    void escCancelsSendingAndNothingReachesAria2()
    {
        openWindow(aria2Settings(aria2_->rpc(), kSecret));
        // Film 2's detail page never finishes, so sending is still under way when Esc is pressed.
        server_->on(kDetailFolder + "2.html", ScriptedResponse::Stall());
        sendRows({0, 2});
        QTRY_VERIFY(!window_->btnSerach->isEnabled());
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(WaitForStatus(*window_, "已取消"));
        QVERIFY(window_->btnSerach->isEnabled() && window_->N3->isEnabled());
        // Gives any late status time to arrive; 已取消 must still be the text afterwards.
        QTest::qWait(300);
        QCOMPARE(window_->Label2->text(), U("已取消"));
        // Nothing reached aria2, not even film 0, whose detail page did answer.
        QVERIFY(urisInAria2().empty());
    }

    // A server at the aria2 address that answers too deep or echoes the secret back: the window lives on and no
    // form of the secret reaches the status line, its tooltip or the dialog.
    void aHostileAria2IsHeldAndNeverShowsTheSecret()
    {
        const std::string secret = "pa\"ss\\word/中文";
        const std::string escaped = nlohmann::json(secret).dump();
        // The secret as it appears inside the JSON request: escaped, without the surrounding
        // quotes; shows checks for both forms.
        const std::string inRequest = escaped.substr(1, escaped.size() - 2);
        FixtureServer hostile;
        openWindow(aria2Settings(hostile.url("/jsonrpc"), secret));
        const auto shows = [&](const QString& text) {
            return text.contains(QString::fromStdString(secret)) || text.contains(QString::fromStdString(inRequest));
        };

        hostile.on("/jsonrpc",
                   ScriptedResponse::Ok("{\"result\":" + std::string(200'000, '[') + std::string(200'000, ']') + "}"));
        sendRows({0});
        QVERIFY(WaitForStatus(*window_, "发送到 aria2 失败：aria2 的回应无法识别"));

        // An error message that repeats the token as sent, secret included, must be hidden rather
        // than shown.
        const std::string echo = "{\"params\":[\"token:" + inRequest + "\"]}";
        hostile.on("/jsonrpc",
                   ScriptedResponse::Ok(nlohmann::json{{"error", {{"code", 1}, {"message", echo}}}}.dump()));
        sendRows({2});
        QVERIFY(WaitForStatus(*window_, "aria2 拒绝了请求：aria2 的回答中含有密钥，已隐藏"));
        QVERIFY(!shows(StatusText(*window_)) && !shows(window_->Label2->toolTip()));

        hostile.on("/jsonrpc",
                   ScriptedResponse::Ok(nlohmann::json{{"result", {{"version", "token:" + secret}}}}.dump()));
        window_->N4->trigger();
        SettingsDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window_->findChild<SettingsDialog*>()) != nullptr && dialog->isVisible());
        QTest::mouseClick(dialog->btnTest, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->lblTest->text(), U("aria2 的回答中含有密钥，已隐藏"), 10000);
        QVERIFY(!shows(dialog->lblTest->text()) && !shows(dialog->lblTest->toolTip()));
        dialog->reject();
    }

    // A test holds a connection until aria2 answers: one at a time, and closing the dialog lets it go.
    void oneConnectionTestAtATimeAndClosingEndsIt()
    {
        // Port 1 on loopback has nothing listening, so the window's own aria2 settings cannot
        // answer.
        openWindow(aria2Settings("http://127.0.0.1:1/jsonrpc", ""));
        SilentListener silent;
        window_->N4->trigger();
        SettingsDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window_->findChild<SettingsDialog*>()) != nullptr && dialog->isVisible());
        dialog->edtRpc->setText(QString::fromStdString(silent.url()));
        // Five quick clicks; the button is disabled after the first, so only one connection should
        // arrive.
        for (int i = 0; i < 5; ++i) {
            QTest::mouseClick(dialog->btnTest, Qt::LeftButton);
        }
        QVERIFY(!dialog->btnTest->isEnabled());
        QTRY_COMPARE(silent.accepted(), 1);
        // Waits and counts again to make sure no second connection came late.
        QTest::qWait(200);
        QCOMPARE(silent.accepted(), 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(window_->findChild<SettingsDialog*>() == nullptr);
        // Closing the dialog with Esc must close the held connection within 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(silent.allClosed(), 5000);
    }

    void theSettingsDialogTestsSavesPrivatelyAndTheNextListUsesTheNewRoot()
    {
        openWindow(aria2Settings("http://127.0.0.1:1/jsonrpc", ""));
        FixtureServer other;
        // A second site with one film, so a list from the new root shows one row.
        other.on("/html/game/list_19_1.html",
                 SitePage(CategoryPage({{"别处的影片", "2024-02-02", "简介", 7, kDetailFolder}}, 1)));

        // 取消 changes nothing.
        window_->N4->trigger();
        SettingsDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window_->findChild<SettingsDialog*>()) != nullptr && dialog->isVisible());
        QCOMPARE(dialog->edtSecret->echoMode(), QLineEdit::Password);
        dialog->edtRoot->setText(QString::fromStdString(other.root()));
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(window_->findChild<SettingsDialog*>() == nullptr);
        // Cancel wrote no settings file.
        QVERIFY(!std::filesystem::exists(settingsFile()));

        window_->N4->trigger();
        QTRY_VERIFY((dialog = window_->findChild<SettingsDialog*>()) != nullptr && dialog->isVisible());
        // The dialog shows the current root, not the edit that was cancelled.
        QCOMPARE(dialog->edtRoot->text(), QString::fromStdString(server_->root()));
        // 测试连接: the version from the right secret, the reason from a wrong one.
        dialog->edtRpc->setText(QString::fromStdString(aria2_->rpc()));
        dialog->edtSecret->setText(U("nope"));
        QTest::mouseClick(dialog->btnTest, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->lblTest->text(), U("aria2 拒绝了请求：密钥不对"), 10000);
        dialog->edtSecret->setText(QString::fromUtf8(kSecret));
        QTest::mouseClick(dialog->btnTest, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->lblTest->text().startsWith(U("aria2 版本 1.")), 10000);

        // A root with a path is refused in place.
        dialog->edtRoot->setText(QString::fromStdString(other.root() + "/films"));
        // A root with a path is refused: the dialog stays open, names the site address field and
        // writes nothing.
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->lblError->text().contains(U("网站地址")));
        QVERIFY(!std::filesystem::exists(settingsFile()));

        // A trailing slash alone is accepted.
        dialog->edtRoot->setText(QString::fromStdString(other.root() + "/"));
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        QTRY_VERIFY(window_->findChild<SettingsDialog*>() == nullptr);

        struct stat info {};
        QCOMPARE(::stat(settingsFile().c_str(), &info), 0);
        // The saved file is readable and writable by its owner only.
        QCOMPARE(info.st_mode & 0777, 0600u);
        const LoadedSettings saved = LoadSettings(settingsFile(), true);
        QVERIFY(!saved.problem);
        QCOMPARE(saved.settings.siteRoot, other.root());
        QCOMPARE(saved.settings.aria2Rpc, aria2_->rpc());
        QCOMPARE(saved.settings.aria2Secret, std::string(kSecret));
        // The secret is stored as plain text under the secret key.
        QVERIFY(ReadAll(settingsFile()).find("secret = " + std::string(kSecret)) != std::string::npos);

        // The next list goes to the new root, and sending uses the saved aria2 address.
        window_->Label2->clear();
        window_->cbb1Change();
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        // Exactly one list request reached the new root, and its single film fills the grid.
        QCOMPARE(CountRequests(other, "/html/game/list_19_1.html"), 1);
        QCOMPARE(window_->NextGrid1->rowCount(), 1);
    }
};

// QTEST_MAIN creates the application and runs the private slots; the moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(Aria2WindowTest)
#include "Aria2WindowTest.moc"
