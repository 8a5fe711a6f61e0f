// Header clicks sort the film grid by UTF-16 code units, case-sensitively, each column keeping its own
// direction; the selected film stays selected, and presses select rows the way the grid promises.
#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <tuple>
#include <vector>

#include "tests/ui/WindowFixtures.h"
#include "ui/FilmGrid.h"
#include "ui/FilmListModel.h"

using namespace quenlix;
using namespace quenlix::test;

namespace {

void ClickHeader(FilmGrid* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

QStringList Titles(const FilmGrid* grid)
{
    QStringList titles;
    for (int row = 0; row < grid->rowCount(); ++row) {
        titles << grid->text(row, 0);
    }
    return titles;
}

QPoint RowPoint(const FilmGrid* grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

}  // namespace

class GridSortingTest : public QObject {
    Q_OBJECT

private slots:
    void headerClicksSortByCodeUnits()
    {
        TForm1 window(OfflineSettings());
        window.surface().setOfflinePanel(false);
        window.show();
        FilmGrid* grid = window.NextGrid1;
        // Code unit order puts "B" before "a" (case matters) and the surrogate pair of U+1F600 (D83D DE00)
        // before U+FF21, the reverse of code point order.
        const char* films[][2] = {
            {"b", "2024-01-03"}, {"B", "2024-01-01"}, {"a", "2024-01-05"}, {"😀", "2024-01-02"}, {"Ａ", "2024-01-04"},
        };
        window.surface().clearRows();
        for (const auto& film : films) {
            window.surface().addRows({{film[0], film[1], "", {}}});
        }
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowPoint(grid, 2));  // "a"
        const auto* model = qobject_cast<const FilmListModel*>(grid->model());
        QVERIFY(QTest::qWaitFor([&] { return model->ranked(); }));  // as a user's click would find it

        struct Step {
            int column;
            QStringList titles;
        };
        const Step steps[] = {
            {0, {U("B"), U("a"), U("b"), U("😀"), U("Ａ")}},  // new sort column: ascending
            {0, {U("Ａ"), U("😀"), U("b"), U("a"), U("B")}},  // the sort column toggles
            {1, {U("B"), U("😀"), U("b"), U("Ａ"), U("a")}},  // by date, in its own (ascending) direction
            {0, {U("Ａ"), U("😀"), U("b"), U("a"), U("B")}},  // back to titles: still descending
            {1, {U("B"), U("😀"), U("b"), U("Ａ"), U("a")}}, {1, {U("a"), U("Ａ"), U("b"), U("😀"), U("B")}},
        };
        for (const Step& step : steps) {
            ClickHeader(grid, step.column);
            QCOMPARE(Titles(grid), step.titles);
            QCOMPARE(grid->text(grid->selectedRowIndex(), 0), U("a"));
        }

        // Each row still knows the slot it was added under.
        QCOMPARE(grid->selectedSlot(), 2);
        // A film added after a sort goes to the end, unsorted.
        window.surface().addRows({{"0", "2000-01-01", "", {}}});
        QCOMPARE(Titles(grid).last(), U("0"));
    }

    // Equal texts keep the order the last sort left them in, whether the sort compares the texts themselves (rows
    // just in) or their ranks (computed in the background once the rows are shown).
    void sortsAreStableWithAndWithoutRanks()
    {
        for (const bool ranked : {false, true}) {
            FilmListModel model;
            std::vector<FilmRow> rows;
            for (const char* film : {"b2", "a1", "c2", "a2", "B1", "😀1", "Ａ2"}) {
                const QString text = U(film);
                rows.push_back({text.chopped(1), text.right(1), QString(), QString()});
            }
            model.append(std::move(rows));
            if (ranked) {
                QVERIFY(QTest::qWaitFor([&] { return model.ranked(); }));
            }
            QCOMPARE(model.ranked(), ranked);  // nothing ranks the rows while the event loop waits

            const auto order = [&model] {
                QStringList films;
                for (int row = 0; row < model.rowCount(); ++row) {
                    films << model.text(row, 0) + model.text(row, 1);
                }
                return films;
            };
            const std::tuple<int, Qt::SortOrder, QStringList> steps[] = {
                {0, Qt::AscendingOrder, {U("B1"), U("a1"), U("a2"), U("b2"), U("c2"), U("😀1"), U("Ａ2")}},
                {1, Qt::DescendingOrder, {U("a2"), U("b2"), U("c2"), U("Ａ2"), U("B1"), U("a1"), U("😀1")}},
                {1, Qt::AscendingOrder, {U("B1"), U("a1"), U("😀1"), U("a2"), U("b2"), U("c2"), U("Ａ2")}},
                {0, Qt::DescendingOrder, {U("Ａ2"), U("😀1"), U("c2"), U("b2"), U("a1"), U("a2"), U("B1")}},
            };
            for (const auto& [column, direction, expected] : steps) {
                model.sortRows(column, direction);
                QCOMPARE(order(), expected);
            }
            QCOMPARE(model.row(4).slot, 1);  // "a1", the second row added
        }
    }

    void pressesSelectRowsAndEmptySpaceKeepsTheSelection()
    {
        TForm1 window(OfflineSettings());
        window.surface().setOfflinePanel(false);
        window.show();
        FilmGrid* grid = window.NextGrid1;
        window.surface().clearRows();
        window.surface().addRows({{"一", "", "", {}}});
        window.surface().addRows({{"二", "", "", {}}});
        QCOMPARE(grid->selectedRowIndex(), -1);

        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, RowPoint(grid, 1));
        QCOMPARE(grid->selectedRowIndex(), 1);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, RowPoint(grid, 0));
        QCOMPARE(grid->selectedRowIndex(), 0);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(20, grid->viewport()->height() - 5));
        QCOMPARE(grid->selectedRowIndex(), 0);
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, QPoint(20, grid->viewport()->height() - 5));
        QCOMPARE(grid->selectedRowIndex(), 0);

        // No film is selected after a clearing, and the cells take no edits.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        window.surface().clearRows();
        QCOMPARE(grid->selectedRowIndex(), -1);
        QCOMPARE(grid->selectedSlot(), -1);
    }
};

QTEST_MAIN(GridSortingTest)
#include "GridSortingTest.moc"
