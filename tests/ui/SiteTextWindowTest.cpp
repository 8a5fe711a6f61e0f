// Text from the site is shown as text: a status reason or a film title that holds markup shows its characters
// in the tooltip, as Qt lays the tooltip out, and never becomes bold type, a picture or an entity.
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <memory>
#include <string>

#include "tests/ui/WindowFixtures.h"
#include "ui/FilmGrid.h"
#include "ui/PlainText.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

const std::string kMarkup = "<font size=7><b>SECURITY ALERT</b></font> <img src=\"http://evil.example/x.png\"> &amp; "
                            "visit http://evil.example &lt;now&gt;";

// Laid out as Qt would, the tooltip shows exactly text: no character of it was taken as markup.
void ExpectShownLiterally(const QString& tip, const QString& text)
{
    QVERIFY(!tip.isEmpty());
    QCOMPARE(ToolTipAsShown(tip), text);
    QTextDocument document;
    document.setHtml(tip);
    QVERIFY(!document.toPlainText().contains(QChar::ObjectReplacementCharacter));  // no picture
}

}  // namespace

class SiteTextWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void plainToolTipsKeepLineBreaksAndSpaces()
    {
        const QString text = U("一行\n<b>二</b>  &amp;\t三");
        ExpectShownLiterally(PlainToolTip(text), text);
        QVERIFY(PlainToolTip(QString()).isEmpty());
    }

    void statusReasonAndFilmTitleShowTheirMarkupAsText()
    {
        FixtureServer server;
        const std::string title = "<b>粗</b><img src=\"http://evil.example/x.png\"> &amp; " + std::string(60, 'T');
        server.on("/version.html", VersionPage("1.1.0.0"));
        server.on("/html/game/list_19_1.html", SitePage(CategoryPage({{title, "2024-01-01", "简介", 1}}, 1)));
        server.onAny([&](const std::string&) { return ScriptedResponse::Status(500, kMarkup); });
        auto window = OpenWindowOn(server, "【游戏下载】分类内容获取成功！");
        QVERIFY(window != nullptr);

        // The film title, too wide for its cell, in the cell's tooltip.
        FilmGrid* grid = window->NextGrid1;
        QCOMPARE(grid->text(0, 0), QString::fromStdString(title));
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        QHelpEvent hover(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        ExpectShownLiterally(QToolTip::text(), QString::fromStdString(title));
        QToolTip::hideText();

        // The server's reason, in the status line's tooltip.
        window->edtSerach->setText(U("星"));
        QTest::mouseClick(window->btnSerach, Qt::LeftButton);
        const QString reason = QString::fromStdString(kMarkup);
        QVERIFY(QTest::qWaitFor([&] { return window->Label2->text().startsWith(U("获取【搜索页】")); }, 10000));
        QVERIFY(window->Label2->text().endsWith(QChar(0x2026)));  // too wide for the line: whole in the tooltip
        QCOMPARE(window->Label2->textFormat(), Qt::PlainText);
        const QString shown = ToolTipAsShown(window->Label2->toolTip());
        QVERIFY2(shown.endsWith(U("500 ") + reason), qPrintable(shown));
        ExpectShownLiterally(window->Label2->toolTip(), shown);
    }
};

QTEST_MAIN(SiteTextWindowTest)
#include "SiteTextWindowTest.moc"
