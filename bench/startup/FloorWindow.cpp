// The fair floor: what any Qt 6 Widgets program pays to show the main window's content. A window of its size with
// Chinese labels, a combo box of the categories and a table of the same film rows, read from ROWS_FILE (a listing
// as quenlix-cli prints it: a "pages:" line, then title, date, intro and address per line, tab-separated).
// Usage: floor-window-startup ROWS_FILE
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "StartupProbe.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROWS_FILE\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QWidget window;
    window.setFixedSize(658, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("分类：")));
    auto* categories = new QComboBox;
    categories->addItems({QStringLiteral("最新电影"), QStringLiteral("国内电影"), QStringLiteral("欧美电影"),
                          QStringLiteral("日韩电影"), QStringLiteral("华语电视"), QStringLiteral("日韩电视"),
                          QStringLiteral("欧美电视"), QStringLiteral("综艺节目"), QStringLiteral("动漫资源"),
                          QStringLiteral("游戏下载"), QStringLiteral("1024电影")});
    controls->addWidget(categories);
    controls->addWidget(new QLabel(QStringLiteral("第 1 页")));
    layout->addLayout(controls);

    auto* table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels({QStringLiteral("影片名称"), QStringLiteral("日期"), QStringLiteral("简介")});
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 3) {
            continue;  // the "pages:" line
        }
        const int row = table->rowCount();
        table->insertRow(row);
        for (int column = 0; column < 3; ++column) {
            table->setItem(row, column, new QTableWidgetItem(fields[column]));
        }
    }
    layout->addWidget(table);
    layout->addWidget(new QLabel(QStringLiteral("【最新电影】分类内容获取成功！")));

    startup_bench::FirstPaintProbe probe(window, [] { return true; });
    window.show();
    return QApplication::exec();
}
