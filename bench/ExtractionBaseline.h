// The extraction before patterns were cached, kept for the benchmarks to measure against in the same run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "site/Addresses.h"
#include "site/Listing.h"

namespace quenlix::baseline {

std::optional<std::string> FirstMatch(const std::string& text, const std::string& pattern);
std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern);
std::string StripAll(const std::string& text, const std::string& literal);

ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot = SiteRoot);
ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot = SiteRoot);
std::string ExtractFtpLinks(const std::string& page);

}  // namespace quenlix::baseline
