// Reading films and page counts out of category list pages and search result pages.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Addresses.h"

namespace quenlix {

struct ListingRow {
    std::string title;
    std::string date;
    std::string intro;
    std::optional<std::string> link;  // detail page address
};

struct ListingResult {
    std::optional<std::int32_t> pageCount;
    std::vector<ListingRow> rows;
};

// Each block gives one row of its own title, date and intro (empty when the block lacks them); only the file
// number of a category block carries over to the next block that has none.
// Throw ConversionError when a page count or file number does not fit a 32-bit signed integer, Cancelled once stop
// is requested (checked between blocks and between pattern calls), and ExtractionTooCostly for a page that would
// take more matching work than PCRE2's limits allow.
ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot = SiteRoot,
                                  std::stop_token stop = {});
ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot = SiteRoot,
                                std::stop_token stop = {});

}  // namespace quenlix
