// The two kinds of listing page: a category's numbered list pages and the keyword search results.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "demo/Catalogue.h"

namespace quenlix::demo {

inline constexpr std::size_t kFilmsPerPage = 25;

// Pages needed for a number of films (0 for none).
int PageCountFor(std::size_t films);

// One page of a category list (UTF-8 HTML). With quirks, the page has the real site's oddities: a film flagged
// titleBreak has its title's "</a>" on the next line, one flagged noDate has no date line, and every film's
// anchor follows an anchor to its category. Without, every row reads clean.
std::string RenderListPage(const FilmList& list, std::span<const Film* const> films, int page, int pageCount,
                           std::size_t total, bool quirks);

// One page of search results for the keyword (UTF-8), each title with the keyword marked in red.
std::string RenderSearchPage(std::string_view keyword, std::span<const Film* const> films, int page, int pageCount,
                             std::size_t total);

}  // namespace quenlix::demo
