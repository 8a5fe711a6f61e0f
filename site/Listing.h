// Reading films and page counts out of category list pages and search result pages.
#pragma once

#include <cstdint>
#include <optional>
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

// Throw ConversionError when a page count or file number does not fit a 32-bit signed integer.
ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot = SiteRoot);
ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot = SiteRoot);

}  // namespace quenlix
