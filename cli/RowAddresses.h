// The download addresses of every film of a listing, for list and search with --links.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "site/Listing.h"

namespace quenlix::cli {

// One film's addresses in page order, or why there are none.
struct RowAddresses {
    std::vector<std::string> addresses;
    std::optional<std::string> error;
    // --send: aria2's GID of each address, "" for one not sent; empty without --send.
    std::vector<std::string> gids;
};

// Fetches the detail page of every row, at most atOnce at a time, one result per row in row order. A row
// without a detail page address gets an error. While it runs, a counter is shown on standard error when
// that is a terminal.
std::vector<RowAddresses> FetchRowAddresses(const ListingResult& listing, std::size_t atOnce);

}  // namespace quenlix::cli
