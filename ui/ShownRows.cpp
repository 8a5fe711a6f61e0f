/*
 * Keeps the rows of the listing on screen while a new load fills the grid. If nothing arrived by
 * the time the load fails or stops, restore() puts those rows back.
 */
#include "ui/ShownRows.h"

#include <utility>

#include "ui/FilmGrid.h"

namespace quenlix {

void ShownRows::cleared(FilmGrid& grid)
{
    grid.clearRows();
    arriving_.clear();  // a superseded load's rows never become the shown ones
    loading_ = true;
    arrivedAny_ = false;
}

void ShownRows::arrived(FilmGrid& grid, std::vector<FilmRow> rows)
{
    arrivedAny_ = true;
    arriving_.insert(arriving_.end(), rows.begin(), rows.end());
    grid.addRows(std::move(rows));
}

void ShownRows::shown()
{
    shown_ = std::move(arriving_);
    arriving_.clear();
    loading_ = false;
    arrivedAny_ = false;
}

bool ShownRows::restore(FilmGrid& grid)
{
    if (!loading_) {
        return false;
    }
    loading_ = false;
    arriving_.clear();
    // Rows of the new listing are already in the grid, so the kept rows are not added to them.
    if (arrivedAny_) {
        return false;
    }
    grid.addRows(shown_);
    return true;
}

}  // namespace quenlix
