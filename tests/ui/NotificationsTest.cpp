// Desktop notifications of ended downloads, on a session bus of the test's own with a notification service of
// its own: the texts of a completed and a failed download, and nothing failing where there is no service.
#include <QDBusConnection>
#include <QTest>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/DownloadServers.h"
#include "ui/DownloadsWindow.h"

using namespace quenlix;
using namespace quenlix::test;
using namespace std::chrono_literals;

class NotificationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ChildProcess> bus_;

    // The next notification the service received, read while the window thread goes on.
    nlohmann::json next(ChildProcess& service)
    {
        for (int i = 0; i < 100; ++i) {
            QCoreApplication::processEvents();
            const std::string line = service.readLine(100ms);
            if (!line.empty()) {
                return nlohmann::json::parse(line);
            }
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // A bus of the test's own: nothing reaches the desktop the tests run on.
        bus_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address"});
        const std::string address = bus_->readLine(10s);
        QVERIFY(!address.empty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void endedDownloadsAreToldWithTheirFileAndReason()
    {
        DownloadRow failed;
        failed.fileName = "没有.mkv";
        failed.film = "深海";
        failed.state = DownloadState::Failed;
        failed.errorCode = 3;
        EndedNotifier notifier;
        notifier.notify(failed);  // no service yet: nothing shown, nothing fails, nothing later arrives

        ChildProcess service({QUENLIX_TEST_PYTHON, QUENLIX_NOTIFICATION_SERVICE});
        QCOMPARE(QString::fromStdString(service.readLine(10s)), QString("ready"));

        DownloadRow complete;
        complete.fileName = "深海旅人.1080p.mkv";
        complete.film = "<b>深海</b>";
        complete.dir = "/tmp";
        complete.state = DownloadState::Complete;
        notifier.notify(complete);
        const nlohmann::json done = next(service);
        QCOMPARE(QString::fromStdString(done.value("summary", "")), QString::fromUtf8("下载完成：深海旅人.1080p.mkv"));
        QCOMPARE(QString::fromStdString(done.value("body", "")), QString::fromUtf8("&lt;b&gt;深海&lt;/b&gt;"));
        QVERIFY(done["actions"].dump().find("open-folder") != std::string::npos);

        notifier.notify(failed);
        const nlohmann::json bad = next(service);
        QCOMPARE(QString::fromStdString(bad.value("summary", "")),
                 QString::fromUtf8("下载失败：没有.mkv — 文件不存在"));
        QVERIFY(bad["actions"].empty());
    }
};

QTEST_MAIN(NotificationsTest)
#include "NotificationsTest.moc"
