// The downloads window against a real aria2c and a throttled FTP server: rows that move to their end, a failure
// with its reason, removal of several rows at once, and "连接不到 aria2" until aria2 is back.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "aria2/Aria2Downloads.h"
#include "tests/support/DownloadServers.h"
#include "ui/DownloadsWindow.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

// Decodes a UTF-8 C string into a QString, so that the Chinese texts the window shows can be
// compared with literals written in the source.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// An aria2 that moves: gone at first, then back at another address.
class MovingAria2 : public Aria2Access {
public:
    // The records are shared with the test, which keeps its own handle on them.
    MovingAria2(Aria2Endpoint endpoint, std::shared_ptr<DownloadRecords> records)
        : endpoint_(std::move(endpoint)),
          records_(std::move(records))
    {
    }
    // Returns a copy taken under the mutex, so a call never reads an endpoint that moveTo is
    // halfway through replacing. The stop token is ignored, so this never waits.
    Aria2Endpoint endpoint(std::stop_token) override
    {
        const std::lock_guard lock(mutex_);
        return endpoint_;
    }
    DownloadRecords& records() override { return *records_; }
    // The next endpoint() call returns the new address. This is all the window is given to find an
    // aria2 that comes back somewhere else.
    void moveTo(Aria2Endpoint endpoint)
    {
        const std::lock_guard lock(mutex_);
        endpoint_ = std::move(endpoint);
    }

private:
    std::mutex mutex_;
    Aria2Endpoint endpoint_;
    std::shared_ptr<DownloadRecords> records_;
};

}  // namespace

class DownloadsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryFolder> home_;

    // Returns the display text at row and column. For a row that does not exist yet, Qt gives an
    // invalid index, and this returns an empty string, so polling can start before the rows
    // arrive.
    QString cell(DownloadsWindow& window, int row, int column)
    {
        return window.model()->index(row, column).data().toString();
    }

private slots:
    void initTestCase()
    {
        // The window remembers its size under the user's configuration: a folder of the test's own.
        home_ = std::make_unique<TemporaryFolder>();
        // Set before any window is built, so a saved window size or column width can only come
        // from this run.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home_->path().string()));
    }

    void rowsMoveToTheirEndAndSeveralGoAtOnce()
    {
        FtpServer ftp(64 * 1024);
        Aria2Daemon aria2("window-Secret");
        TemporaryFolder data;
        auto records = std::make_shared<JsonDownloadRecords>(data.path() / "downloads.json");
        auto access = std::make_shared<ExternalAria2>(aria2.endpoint(), records);
        const std::string present = ftp.root() + "/31001/海.mkv";
        // The file is 256 × 1024 = 262144 bytes, which the Size column shows as "256 KB".
        ftp.serve(present, std::string(256 * 1024, 'p'));
        // This address is never served, so aria2 reports an error for it, which row 1 shows with
        // its reason.
        const std::string missing = ftp.root() + "/31001/没有.mkv";
        std::vector<DownloadRecord> added;
        // Each SentAddress pairs aria2's GID with its address. The film title keeps its markup,
        // and row 0 must show it verbatim.
        for (const SentAddress& one : Aria2SendNew(aria2.endpoint(), {present, missing})) {
            added.push_back({one.gid, "<b>深海</b>", one.address});
        }
        // The records are filled before the window exists, so its first listing already holds both
        // rows.
        records->add(added);

        DownloadsWindow window(access, false);
        window.show();
        // Rows come in asynchronously: QTRY keeps the event loop running for up to 10 s until the
        // count is 2.
        QTRY_COMPARE_WITH_TIMEOUT(window.model()->rowCount(), 2, 10000);
        QCOMPARE(cell(window, 0, DownloadsModel::Film), U("<b>深海</b>"));
        QCOMPARE(cell(window, 0, DownloadsModel::FileName), U("海.mkv"));
        // The failed row is checked first; the complete one may take longer, so it gets 60 s.
        QTRY_COMPARE_WITH_TIMEOUT(cell(window, 1, DownloadsModel::State), U("失败 · 文件不存在"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(window, 0, DownloadsModel::State), U("已完成"), 60000);
        // The Progress column carries its value in Qt::UserRole, and a finished download reads
        // 1000 there.
        QCOMPARE(window.model()->index(0, DownloadsModel::Progress).data(Qt::UserRole).toInt(), 1000);
        QCOMPARE(cell(window, 0, DownloadsModel::Size), U("256 KB"));

        // Both rows, the finished one and the failed one, go with a single click on Remove.
        window.table->selectAll();
        QTest::mouseClick(window.btnRemove, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window.model()->rowCount(), 0, 10000);
        QVERIFY(records->all().empty());
        // Removing a row keeps the downloaded file in aria2's folder.
        QVERIFY(std::filesystem::exists(aria2.folder() / "海.mkv"));
    }

    void aria2GoneIsSaidAndTheWindowRecovers()
    {
        // A daemon started and destroyed within this block leaves an RPC address on which nothing
        // answers.
        std::string rpc;
        {
            Aria2Daemon gone("");
            rpc = gone.rpc();
        }
        TemporaryFolder data;
        auto records = std::make_shared<JsonDownloadRecords>(data.path() / "downloads.json");
        auto moving = std::make_shared<MovingAria2>(Aria2Endpoint{rpc, ""}, records);
        DownloadsWindow again(moving, false);
        again.show();
        // startsWith because the label may carry more text after this prefix.
        QTRY_VERIFY_WITH_TIMEOUT(again.lblState->text().startsWith(U("连接不到 aria2")), 10000);

        // aria2 back: the open window finds it by itself.
        Aria2Daemon back("");
        // The window is not told about the move; it must ask the endpoint again, and the label
        // empties once aria2 answers.
        moving->moveTo(back.endpoint());
        QTRY_VERIFY_WITH_TIMEOUT(again.lblState->text().isEmpty(), 10000);
        // The records are empty, so a connected window shows no rows.
        QCOMPARE(again.model()->rowCount(), 0);

        // Size and columns come back as they were left.
        again.resize(700, 300);
        again.table->horizontalHeader()->resizeSection(1, 234);
        again.hide();
        // Built after the hide, this window must read both the 700×300 size and the 234-pixel
        // width of section 1 from the configuration under XDG_CONFIG_HOME.
        DownloadsWindow third(std::make_shared<ExternalAria2>(back.endpoint(), records), false);
        QCOMPARE(third.table->horizontalHeader()->sectionSize(1), 234);
        QCOMPARE(third.size(), QSize(700, 300));
    }
};

// QTEST_MAIN builds the application and runs initTestCase, then each private slot in order.
QTEST_MAIN(DownloadsWindowTest)
#include "DownloadsWindowTest.moc"
