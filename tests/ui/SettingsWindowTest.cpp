// The settings in the window: one store that the window, its jobs and the settings dialog share, so a new root
// reaches the rows' links, a settings file with a bad line loses nothing, and --site stays out of the file.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/DownloadServers.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/ApplicationSetup.h"
#include "ui/FilmGrid.h"
#include "ui/SettingsDialog.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

// The status shown once the games category has loaded. init waits on it, and so do two tests, so
// that each listing has arrived before the next step runs.
const char* kGamesLoaded = "【游戏下载】分类内容获取成功！";
// This is the first page of the games category. ServeSite answers it, and
// aRootForOneRunIsNeverWritten counts how often it is requested.
const std::string kGames = "/html/game/list_19_1.html";
// Every listing served here holds only this film. DetailPath derives its detail page from the last
// field, so counting requests for that path shows which server a copy reached.
const Film kFilm{"影片", "2024-01-01", "简介", 5, "/html/game/pc/20240101/"};

// Reads in binary so the backup can be compared byte for byte with the text that was written. A
// missing file gives an empty string because the stream iterator starts at its end.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A site with one film in the games list and its detail page, naming the site in the film's address.
void ServeSite(FixtureServer& server, const std::string& name)
{
    server.on("/version.html", VersionPage("1.1.0.0"));
    server.on(kGames, SitePage(CategoryPage({kFilm}, 1)));
    // The link's host is the name passed in, so the copied text shows which server's detail page
    // was fetched.
    server.on(DetailPath(kFilm), SitePage(DetailPage({"ftp://" + name + "/film.mkv"})));
}

}  // namespace

// Every test starts with its own temporary config folder, a server for the site named "first" and
// a window already listing that site's games. init builds them and cleanup releases them.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<TemporaryFolder> config_;
    std::unique_ptr<TForm1> window_;

    // Every store, write and reload goes through this one path inside the temporary folder, so the
    // file does not exist until a test writes it.
    std::string settingsFile() const { return (config_->path() / "quenlix.conf").string(); }

    // Truncates the file and writes the raw bytes. The temporary stream closes at the end of the
    // statement, so the file is complete before openStore reads it.
    void writeSettings(const std::string& text) const { std::ofstream(settingsFile(), std::ios::binary) << text; }

    // Builds the store from the file as it is now, passing the parsed settings and any one-run
    // overrides. The window, its jobs and the dialog all share the returned pointer.
    std::shared_ptr<SettingsStore> openStore(std::vector<SettingOverride> overrides = {}) const
    {
        return std::make_shared<SettingsStore>(settingsFile(), LoadSettings(settingsFile(), true),
                                               std::move(overrides));
    }

    // Triggers the menu action, then polls with qWaitFor, which processes events, until a
    // SettingsDialog exists under the window. It returns null on timeout, so each caller QVERIFYs
    // the result.
    SettingsDialog* openDialog() const
    {
        window_->N4->trigger();
        SettingsDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = window_->findChild<SettingsDialog*>()) != nullptr; })) {
            return nullptr;
        }
        return dialog;
    }

private slots:
    void initTestCase()
    {
        // Keeps the application running when a window or dialog closes between tests.
        QApplication::setQuitOnLastWindowClosed(false);
        PrepareApplication(*qApp);
    }

    void init()
    {
        // Built in this order because the window is opened on the server. cleanup releases them in
        // reverse, window first, so the window stops using the server before the server goes.
        config_ = std::make_unique<TemporaryFolder>();
        server_ = std::make_unique<FixtureServer>();
        ServeSite(*server_, "first");
        // OpenWindowOn gives null when the window never appears or the first listing never
        // arrives.
        window_ = OpenWindowOn(*server_, kGamesLoaded);
        QVERIFY(window_ != nullptr);
    }

    void cleanup()
    {
        window_.reset();
        server_.reset();
        config_.reset();
    }

    // The rows of the next listing link to the new root: copying fetches the detail page from the new site.
    void aNewRootReachesTheLinksOfTheNextRows()
    {
        // The store is read from an empty config folder. The dialog below edits this same store,
        // which is how the new root reaches the window.
        window_->useSettings(openStore());
        // A second server whose film link names "other", so the clipboard tells the two sites
        // apart.
        FixtureServer other;
        ServeSite(other, "other");
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        dialog->edtRoot->setText(QString::fromStdString(other.root()));
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        // Waiting for the dialog to close means 确定 has been handled before the next listing is
        // requested.
        QTRY_VERIFY(window_->findChild<SettingsDialog*>() == nullptr);

        // Clearing the status line makes the wait below match the new listing's status rather than
        // the one left over from init.
        window_->Label2->clear();
        window_->cbb1Change();
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        // Clicking the centre of the first cell selects the film that N2Click copies.
        QTest::mouseClick(window_->NextGrid1->viewport(), Qt::LeftButton, {},
                          window_->NextGrid1->visualRect(window_->NextGrid1->model()->index(0, 0)).center());
        window_->N2Click();
        QVERIFY(WaitForStatus(*window_, "下载地址复制成功!"));
        // The copied link ends in CRLF and names the second server.
        QCOMPARE(QGuiApplication::clipboard()->text(), U("ftp://other/film.mkv\r\n"));
        // One detail fetch went to the new site and none to the first, so the row's link was built
        // from the new root.
        QCOMPARE(CountRequests(other, DetailPath(kFilm)), 1);
        QCOMPARE(CountRequests(*server_, DetailPath(kFilm)), 0);
    }

    // The dialog opens on what the file's readable lines hold and says which line it could not read; 确定
    // keeps the file as it was beside the new one.
    void aFileWithABadLineLosesNothing()
    {
        // The sixth line, colour, is the one the dialog must report. The five lines before it are
        // readable, and their values are expected in the fields.
        const std::string original = "[site]\nroot = " + server_->root() +
                                     "\n[aria2]\nrpc = http://127.0.0.1:6900/jsonrpc\nsecret = mine\ncolour = red\n";
        writeSettings(original);
        window_->useSettings(openStore());
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->edtRoot->text(), QString::fromStdString(server_->root()));
        QCOMPARE(dialog->edtRpc->text(), U("http://127.0.0.1:6900/jsonrpc"));
        QCOMPARE(dialog->edtSecret->text(), U("mine"));
        // isVisibleTo asks whether the label would show together with the dialog, whatever the
        // dialog's own state on screen.
        QVERIFY(dialog->lblProblem->isVisibleTo(dialog));
        QVERIFY(dialog->lblProblem->text().contains(U("第 6 行")));
        QVERIFY(dialog->lblProblem->text().contains(U("quenlix.conf.bak")));
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        QTRY_VERIFY(window_->findChild<SettingsDialog*>() == nullptr);

        // Reloading finds no problem, so the rewritten file holds only the readable values.
        const LoadedSettings saved = LoadSettings(settingsFile(), true);
        QVERIFY(!saved.problem);
        QCOMPARE(saved.settings.siteRoot, server_->root());
        QCOMPARE(saved.settings.aria2Rpc, std::string("http://127.0.0.1:6900/jsonrpc"));
        QCOMPARE(saved.settings.aria2Secret, std::string("mine"));
        const std::string backup = settingsFile() + ".bak";
        // The backup is the original byte for byte, including the unreadable line.
        QCOMPARE(ReadAll(backup), original);
        // Zero-initialised so the mode test reads a defined value. The stat result is checked
        // first.
        struct stat info {};
        QCOMPARE(::stat(backup.c_str(), &info), 0);
        // Only the owner may read and write the backup, which holds the aria2 secret.
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    // The dialog opens on the mode the file gives (managed when it names no aria2 of its own); only the chosen
    // mode's fields can be edited, and 确定 saves the mode with the download folder.
    void theAria2ModeOpensAsSavedAndIsSavedAsChosen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opensManaged");
        QTest::addColumn<bool>("chooseManaged");
        QTest::addColumn<QString>("folder");
        const QString external = U("[aria2]\nrpc = http://127.0.0.1:6900/jsonrpc\nsecret = mine\n");
        // An empty file opens managed. The spaces around the folder check that the saved folder is
        // trimmed.
        QTest::newRow("nothing set, kept managed") << QString() << true << true << U(" /srv/影片 ");
        // A file with its own rpc and secret but no mode opens external.
        QTest::newRow("an aria2 of its own, made managed") << external << false << true << QString();
        // An explicit managed mode opens managed. Its folder is then saved unchanged even though
        // the row switches to external.
        QTest::newRow("managed named, made external")
            << U("[aria2]\nmode = managed\ndir = /srv/a\n") << true << false << U("/srv/a");
        QTest::newRow("external kept") << external + U("mode = external\n") << false << false << QString();
    }
    void theAria2ModeOpensAsSavedAndIsSavedAsChosen()
    {
        QFETCH(QString, file);
        QFETCH(bool, opensManaged);
        QFETCH(bool, chooseManaged);
        QFETCH(QString, folder);
        // A null QString writes an empty file, so the first row loads from a file that sets
        // nothing.
        writeSettings(file.toStdString());
        window_->useSettings(openStore());
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->rbManaged->isChecked(), opensManaged);
        QCOMPARE(dialog->rbExternal->isChecked(), !opensManaged);

        QRadioButton* choice = chooseManaged ? dialog->rbManaged : dialog->rbExternal;
        // Four pixels from the left edge lands on the radio indicator, not on the label text.
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(4, choice->height() / 2));  // on its button
        QCOMPARE(dialog->rbManaged->isChecked(), chooseManaged);
        // The casts give the initializer list a single element type.
        for (QWidget* field : {static_cast<QWidget*>(dialog->edtDir), static_cast<QWidget*>(dialog->btnBrowse)}) {
            QCOMPARE(field->isEnabled(), chooseManaged);
        }
        for (QWidget* field : {static_cast<QWidget*>(dialog->edtRpc), static_cast<QWidget*>(dialog->edtSecret),
                               static_cast<QWidget*>(dialog->btnTest)}) {
            QCOMPARE(field->isEnabled(), !chooseManaged);
        }
        // setText works even when the field is disabled, so the folder is saved in either mode, as
        // the third row expects.
        dialog->edtDir->setText(folder);
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        QTRY_VERIFY(window_->findChild<SettingsDialog*>() == nullptr);

        const LoadedSettings saved = LoadSettings(settingsFile(), true);
        QVERIFY(!saved.problem);
        QCOMPARE(saved.settings.aria2Mode, std::string(chooseManaged ? "managed" : "external"));
        QCOMPARE(saved.settings.aria2Managed(), chooseManaged);
        // Compared after trimming, so the first row passes only if the surrounding spaces are
        // dropped on save.
        QCOMPARE(QString::fromStdString(saved.settings.aria2Dir), folder.trimmed());
    }

    // --site is for one run: saving other changes leaves the file's root, and the run stays on --site.
    void aRootForOneRunIsNeverWritten()
    {
        // The file names a root other than the fixture server's. The override points this run at
        // the fixture server.
        writeSettings("[site]\nroot = http://127.0.0.1:9\n");
        window_->useSettings(openStore({{SettingKey::SiteRoot, server_->root()}}));
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        // The dialog shows the override, not the file's root.
        QCOMPARE(dialog->edtRoot->text(), QString::fromStdString(server_->root()));
        dialog->edtSecret->setText(U("changed"));
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        QTRY_VERIFY(window_->findChild<SettingsDialog*>() == nullptr);

        const LoadedSettings saved = LoadSettings(settingsFile(), true);
        // Saving kept the file's root and wrote the one changed field.
        QCOMPARE(saved.settings.siteRoot, std::string("http://127.0.0.1:9"));
        QCOMPARE(saved.settings.aria2Secret, std::string("changed"));
        // The override's root appears nowhere in the file.
        QVERIFY(ReadAll(settingsFile()).find(server_->root()) == std::string::npos);

        window_->Label2->clear();
        window_->cbb1Change();
        QVERIFY(WaitForStatus(*window_, kGamesLoaded));
        // The first request came from init and the second from this listing, so the run still
        // fetches from the override root after saving.
        QCOMPARE(CountRequests(*server_, kGames), 2);
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
