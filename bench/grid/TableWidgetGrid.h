// The baseline: the film grid as a QTableWidget that takes its rows one at a time, an item per cell, and sorts
// by taking every item out and putting it back (how the window's grid worked before it became a model).
#pragma once

#include <QTableWidget>

#include <array>

namespace quenlix::bench {

class TableWidgetGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TableWidgetGrid(QWidget* parent = nullptr);

    void clearRows();
    void addRow(const QString& title, const QString& date, const QString& intro, const QString& link);
    void sortByHeader(int column);

private:
    void sortRows(int column, Qt::SortOrder order);

    int sortColumn_ = -1;
    std::array<Qt::SortOrder, 3> directions_{Qt::AscendingOrder, Qt::AscendingOrder, Qt::AscendingOrder};
};

}  // namespace quenlix::bench
