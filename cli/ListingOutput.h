// How quenlix-cli prints a listing: tab-separated lines for people and pipes, or one JSON object.
#pragma once

#include <string>

#include "site/Listing.h"

namespace quenlix::cli {

// "pages: N" (or "pages: -"), then title, date, intro and link a line, separated by tabs.
std::string FormatListingPlain(const ListingResult& listing);

// {"pageCount": N or null, "rows": [{"title", "date", "intro", "link" or null}]} and a line end.
std::string FormatListingJson(const ListingResult& listing);

}  // namespace quenlix::cli
