// The library window answers as the user types, from one character, newest first, with each film's mark, and
// its filter keeps only sent or only unsent films. It reads off the window thread: answers are waited for.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

#include "library/FilmLibrary.h"
#include "ui/LibraryWindow.h"

using namespace quenlix;

namespace {

constexpr int kLongWait = 30'000;  // ms; conditions are waited for, this only ends a broken run

QStringList Column(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        texts << table->item(row, column)->text();
    }
    return texts;
}

// Typed one character at a time, as an input method hands Chinese text over (QTest types only ASCII keys).
void Type(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

}  // namespace

class LibraryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        char pattern[] = "/tmp/quenlix-library-window-XXXXXX";
        folder_ = mkdtemp(pattern);
        library_ = std::move(library::FilmLibrary::Open((folder_ / "library.sqlite3").string()).library);
        QVERIFY(library_);
        const library::ListingSource newest{library::ListingSource::Kind::Category, "最新电影"};
        library_->recordListing(newest, {{"流浪星球", "2026-12-01", "宇航员", "http://h/1"}});
        library_->recordListing({library::ListingSource::Kind::Search, "星"},
                                {{"<b>星河</b>", "2026-12-02", "一个\n故事", "http://h/2"}});
        library_->recordListing(newest, {{"夜雨孤影", "2026-12-03", "江南", "http://h/3"}});
        library_->recordSend("http://h/1", {"ftp://h/1.mkv"}, {"0123456789abcdef"});
        library_->flush();
    }
    void cleanup()
    {
        library_.reset();
        std::filesystem::remove_all(folder_);
    }

    void answersFromOneCharacterNewestFirstWithMarks()
    {
        LibraryWindow window(library_);
        window.show();
        QTableWidget* table = window.results();
        QTRY_COMPARE_WITH_TIMEOUT(Column(table, 0), QStringList({"夜雨孤影", "<b>星河</b>", "流浪星球"}), kLongWait);

        Type(window.searchField(), "星");
        // Site text is shown as it is, never as markup.
        QTRY_COMPARE_WITH_TIMEOUT(Column(table, 0), QStringList({"<b>星河</b>", "流浪星球"}), kLongWait);
        QCOMPARE(Column(table, 2), QStringList({"搜索：星", "最新电影"}));
        QVERIFY(table->item(1, 3)->text().startsWith("已发送 2"));
        QCOMPARE(table->item(1, 3)->data(Qt::AccessibleTextRole).toString(), table->item(1, 3)->text());
        QVERIFY(table->item(1, 3)->toolTip().contains("已发送"));
        QCOMPARE(window.linkOfRow(1), QString("http://h/1"));

        Type(window.searchField(), "球");
        QTRY_COMPARE_WITH_TIMEOUT(Column(table, 0), QStringList({"流浪星球"}), kLongWait);
        Type(window.searchField(), "大战");
        QTRY_COMPARE_WITH_TIMEOUT(window.statusLabel()->text(), QString("没有找到影片"), kLongWait);
        QCOMPARE(table->rowCount(), 0);
    }

    void filterKeepsSentOrUnsentFilms()
    {
        LibraryWindow window(library_);
        window.filterBox()->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(Column(window.results(), 0), QStringList({"流浪星球"}), kLongWait);
        window.filterBox()->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(Column(window.results(), 0), QStringList({"夜雨孤影", "<b>星河</b>"}), kLongWait);
        // Non-modal and resizable: a window of its own.
        QVERIFY(window.isWindow());
        QVERIFY(!window.isModal());
        QVERIFY(window.maximumSize().width() > window.minimumSize().width());
    }

private:
    std::filesystem::path folder_;
    std::shared_ptr<library::FilmLibrary> library_;
};

QTEST_MAIN(LibraryWindowTest)
#include "LibraryWindowTest.moc"
