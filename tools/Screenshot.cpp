// Renders the main window, once its first listing has arrived, into a PNG file.
// Usage: quenlix-screenshot OUTPUT.png [SITE_ROOT]   (SITE_ROOT defaults to the configured one)
// With QUENLIX_SCREENSHOT_LIBRARY=FILE the window keeps its film library there, waits for the grid's marks, and
// also saves the library window, searched for QUENLIX_SCREENSHOT_SEARCH, as OUTPUT-library.png.
// QUENLIX_SCREENSHOT_SCENE picks another picture:
//   search  the search for 2026 turned to its page 2
//   grown   the window at 1000 x 560
//   locked  a site whose version page is missing: category browsing locked, search still open
//   downloads  the first three films sent to the aria2 at QUENLIX_SCREENSHOT_ARIA2 ("RPC_ADDRESS SECRET"), and
//           the downloads window, saved as OUTPUT once a download is well under way (a slow FTP server helps)
// Offline (a SITE_ROOT nobody answers at), the notice with its reason is the picture.
// Runs on any Qt platform; QT_QPA_PLATFORM=offscreen needs no display.
#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <QAction>
#include <QDir>
#include <QStandardPaths>
#include <QTableView>

#include <cstdio>
#include <functional>
#include <memory>

#include "aria2/Aria2Access.h"
#include "aria2/DownloadRecords.h"
#include "ui/DownloadsWindow.h"

#include "ui/ApplicationSetup.h"
#include "ui/FilmGrid.h"
#include "ui/LibraryWindow.h"
#include "ui/PageSpinner.h"
#include "ui/Unit1.h"

namespace {

constexpr int kLongestWait = 20000;

// Runs the event loop until done() or the longest wait; false when it gave up.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > kLongestWait) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void Settle(int milliseconds)
{
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

bool StatusSays(const quenlix::TForm1& window, const QString& text)
{
    return window.Label2->text().contains(text);
}

// The search for 2026, turned to its second page.
bool ShowSearchPageTwo(quenlix::TForm1& window)
{
    window.edtSerach->setText(QStringLiteral("2026"));
    window.btnSerachClick();
    if (!WaitFor([&] { return StatusSays(window, QStringLiteral("【搜索：2026】第 1 页")); })) {
        return false;
    }
    window.UpDown1->stepBy(1);
    return WaitFor([&] { return StatusSays(window, QStringLiteral("【搜索：2026】第 2 页")); });
}

// aria2 as QUENLIX_SCREENSHOT_ARIA2 names it, recording into a file of the run's own.
std::shared_ptr<quenlix::Aria2Access> ScreenshotAria2()
{
    const QStringList named = qEnvironmentVariable("QUENLIX_SCREENSHOT_ARIA2").split(QLatin1Char(' '));
    const QString records = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                .filePath(QStringLiteral("quenlix-screenshot-downloads.json"));
    QFile::remove(records);
    return std::make_shared<quenlix::ExternalAria2>(
        quenlix::Aria2Endpoint{named.value(0).toStdString(), named.value(1).toStdString()},
        std::make_shared<quenlix::JsonDownloadRecords>(records.toStdString()));
}

// The first three films sent, and the downloads window once one of them is between a quarter and most of the way;
// the main window when that did not come about.
QWidget* ShowDownloadsUnderWay(quenlix::TForm1& window)
{
    window.NextGrid1->selectRow(0);
    window.NextGrid1->setSelectionMode(QAbstractItemView::MultiSelection);
    window.NextGrid1->selectRow(1);
    window.NextGrid1->selectRow(2);
    window.N3->trigger();
    if (!WaitFor([&] { return StatusSays(window, QStringLiteral("已发送")); })) {
        return &window;
    }
    window.findChild<QAction*>(QStringLiteral("mniDownloads"))->trigger();
    auto* downloads = window.findChild<quenlix::DownloadsWindow*>();
    const bool underWay = WaitFor([&] {
        quenlix::DownloadsModel* model = downloads->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const int permille = model->index(row, quenlix::DownloadsModel::Progress).data(Qt::UserRole).toInt();
            if (permille > 250 && permille < 800) {
                return true;
            }
        }
        return false;
    });
    if (!underWay) {
        return &window;
    }
    downloads->resize(900, 260);
    downloads->table->resizeColumnsToContents();
    downloads->table->setColumnWidth(quenlix::DownloadsModel::Progress, 120);
    return downloads;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SITE_ROOT]\n", argv[0]);
        return 2;
    }
    quenlix::PrepareApplication(application);
    const QString scene = qEnvironmentVariable("QUENLIX_SCREENSHOT_SCENE");
    quenlix::JobSettings settings =
        argc >= 3 ? quenlix::JobSettings::AtRoot(argv[2]) : quenlix::JobSettings::Configured();
    if (scene == QStringLiteral("locked")) {
        settings.versionPageUrl = settings.siteRoot + "/no-such-version-page.html";
    }

    if (scene == QStringLiteral("downloads")) {
        settings.aria2 = ScreenshotAria2();
    }
    quenlix::TForm1 window(settings);
    window.setBrowserOpener([](const QString&) {});
    window.setQuitAction([] {});
    const QString library = qEnvironmentVariable("QUENLIX_SCREENSHOT_LIBRARY");
    if (!library.isEmpty()) {
        window.useLibrary(library.toStdString());
    }
    if (scene == QStringLiteral("grown")) {
        window.resize(1000, 560);
    }
    window.show();

    // Offline, the no-network panel is the picture.
    const bool arrived = WaitFor([&] {
        if (window.GroupBox1->isVisible()) {
            return true;
        }
        if (scene == QStringLiteral("locked")) {
            return StatusSays(window, QStringLiteral("版本检查失败"));
        }
        return window.NextGrid1->rowCount() > 0 && StatusSays(window, QStringLiteral("成功"));
    });
    bool shown = arrived;
    if (arrived && scene == QStringLiteral("search")) {
        shown = ShowSearchPageTwo(window);
    }
    QWidget* pictured = &window;
    if (arrived && scene == QStringLiteral("downloads")) {
        pictured = ShowDownloadsUnderWay(window);
        shown = pictured != &window;
    }
    if (!shown) {
        std::fprintf(stderr, "the scene did not come about within 20 s; saving the window as it is\n");
    }
    Settle(library.isEmpty() ? 200 : 1500);  // the marks are read on a thread of their own
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (!pictured->grab().save(output, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    if (!library.isEmpty()) {
        window.mniLibraryClick();
        Settle(500);
        if (quenlix::LibraryWindow* libraryWindow = window.libraryWindow()) {
            libraryWindow->searchField()->setText(qEnvironmentVariable("QUENLIX_SCREENSHOT_SEARCH"));
            Settle(1000);
            QString libraryOutput = output;
            libraryOutput.replace(QStringLiteral(".png"), QStringLiteral("-library.png"));
            libraryWindow->grab().save(libraryOutput, "PNG");
        }
    }
    return shown ? 0 : 1;
}
