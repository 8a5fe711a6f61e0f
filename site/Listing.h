// Reading films and page counts out of category list pages and search result pages.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "site/Addresses.h"
#include "site/DecodedText.h"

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
// A page that is not well-formed UTF-8 gives no page count and no rows.
// Throw ConversionError when a page count or file number does not fit a 32-bit signed integer, Cancelled once stop
// is requested (checked between blocks), and ExtractionTooCostly for a page that would take the pattern rules
// (ReferenceExtraction.h) more matching work than PCRE2's limits allow.
ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot = SiteRoot,
                                  std::stop_token stop = {});
ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot = SiteRoot,
                                std::stop_token stop = {});

// The same for a decoder's output, which needs no UTF-8 check.
ListingResult ExtractCategoryPage(DecodedText page, const std::string& siteRoot = SiteRoot, std::stop_token stop = {});
ListingResult ExtractSearchPage(DecodedText page, const std::string& siteRoot = SiteRoot, std::stop_token stop = {});

}  // namespace quenlix
