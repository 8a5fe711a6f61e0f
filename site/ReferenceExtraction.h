// The extraction written as pattern rules, matched by PCRE2: the definition of what every extractor yields.
// The extractors callers use (Listing.h, FtpLinks.h) scan the page instead and must give exactly these results on
// every input; they hand a page to these where it is beyond the scanner's reach.
#pragma once

#include <stop_token>
#include <string>

#include "site/Listing.h"

namespace quenlix::reference {

ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot, std::stop_token stop = {});
ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot, std::stop_token stop = {});
std::string ExtractFtpLinks(const std::string& page, std::stop_token stop = {});

}  // namespace quenlix::reference
