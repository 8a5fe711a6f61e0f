// The window grows: the grid takes the room, the controls stay at the bottom right, the status line widens, and
// the size and position come back at the next start from a state file beside the settings file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "tests/ui/WindowFixtures.h"
#include "ui/FilmGrid.h"
#include "ui/PageSpinner.h"

using namespace quenlix;
using namespace quenlix::test;

class WindowSizeTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<TForm1> NewWindow(const QString& settingsFile)
    {
        auto window = std::make_unique<TForm1>(OfflineSettings());
        window->setQuitAction([] {});
        if (!settingsFile.isEmpty()) {
            window->useSettings(Settings::Compiled(), settingsFile.toStdString());
        }
        return window;
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void theGridTakesTheRoom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as it opens") << QSize(658, 300);
        QTest::newRow("larger") << QSize(1100, 700);
        QTest::newRow("too small: kept at its minimum") << QSize(300, 100);
    }

    void theGridTakesTheRoom()
    {
        QFETCH(QSize, size);
        const std::unique_ptr<TForm1> window = NewWindow({});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->resize(size);
        const QSize shown = size.expandedTo(QSize(658, 300));
        QTRY_COMPARE(window->size(), shown);
        const int dx = shown.width() - 658;
        const int dy = shown.height() - 300;
        QCOMPARE(window->NextGrid1->geometry(), QRect(8, 8, 641 + dx, 257 + dy));
        QCOMPARE(window->Label2->geometry(), QRect(8, 277 + dy, 209 + dx, 13));
        QCOMPARE(window->edtSerach->geometry(), QRect(223 + dx, 272 + dy, 123, 21));
        QCOMPARE(window->btnSerach->geometry(), QRect(352 + dx, 270 + dy, 73, 25));
        QCOMPARE(window->UpDown1->geometry(), QRect(600 + dx, 272 + dy, 36, 21));
        QCOMPARE(window->Edit2->geometry(), QRect(570 + dx, 272 + dy, 30, 21));
        // The extra width goes to the 简介 column; the others keep theirs.
        QCOMPARE(window->NextGrid1->columnWidth(0), 298);
        QCOMPARE(window->NextGrid1->columnWidth(1), 92);
        QCOMPARE(window->NextGrid1->columnWidth(2), 232 + dx);
    }

    void theMaximizeButtonIsThere()
    {
        const std::unique_ptr<TForm1> window = NewWindow({});
        QVERIFY(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }

    void sizeAndPlaceComeBack()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString settingsFile = dir.filePath(QStringLiteral("quenlix.conf"));
        {
            const std::unique_ptr<TForm1> window = NewWindow(settingsFile);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->resize(900, 520);
            QTRY_COMPARE(window->size(), QSize(900, 520));
            window->close();
        }
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("windows.ini"))));
        QVERIFY(!QFile::exists(settingsFile));  // the settings file is not written for it

        const std::unique_ptr<TForm1> again = NewWindow(settingsFile);
        QCOMPARE(again->size(), QSize(900, 520));

        // A state file that is garbage is no state: the window opens as it always did.
        QFile garbage(dir.filePath(QStringLiteral("windows.ini")));
        QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        garbage.write("\x01\x02 not a geometry");
        garbage.close();
        const std::unique_ptr<TForm1> fresh = NewWindow(settingsFile);
        QCOMPARE(fresh->size(), QSize(658, 300));
    }
};

QTEST_MAIN(WindowSizeTest)
#include "WindowSizeTest.moc"
