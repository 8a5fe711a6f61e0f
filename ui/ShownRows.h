// The rows of the listing on screen, kept while the next listing loads: a load that fails or is stopped puts
// them back instead of leaving the grid empty.
#pragma once

#include <vector>

#include "ui/FilmListModel.h"

namespace quenlix {

class FilmGrid;

class ShownRows {
public:
    // A load begins: the grid empties, the rows on screen are kept.
    void cleared(FilmGrid& grid);
    // The loading listing's rows reach the grid.
    void arrived(FilmGrid& grid, std::vector<FilmRow> rows);
    // The loading listing is on screen now: its rows are the ones kept from now on.
    void shown();
    // A load ended without a listing: the kept rows go back into the grid, unless rows of the new listing
    // already arrived (their links are the ones the link table holds then). True when they went back.
    bool restore(FilmGrid& grid);

private:
    std::vector<FilmRow> shown_;
    std::vector<FilmRow> arriving_;
    bool loading_ = false;
    bool arrivedAny_ = false;
};

}  // namespace quenlix
