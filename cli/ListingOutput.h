// How quenlix-cli prints a listing: tab-separated lines for people and pipes, or one JSON object.
#pragma once

#include <span>
#include <string>

#include "cli/RowAddresses.h"
#include "site/Listing.h"

namespace quenlix::cli {

// One line an address (AsOneUri), after indent: the address, or with --send "GID<TAB>address" ("-" for one not
// sent).
std::string FormatAddressLines(const RowAddresses& row, const std::string& indent);

// "pages: N" (or "pages: -"), then title, date, intro and link a line, separated by tabs, each field a
// PlainField (the title a PlainLineStart). With addresses (one entry a row, from --links), each film's line is
// followed by its address lines, each indented by two spaces, or by one line "error: WHY".
std::string FormatListingPlain(const ListingResult& listing, std::span<const RowAddresses> addresses = {});

// {"pageCount": N or null, "rows": [{"title", "date", "intro", "link" or null}]} and a line end. With
// addresses, each row also has "addresses": [...] (AsOneUri) or, when its page failed, "error": "WHY". Text is
// kept exactly; the JSON writer escapes it.
std::string FormatListingJson(const ListingResult& listing, std::span<const RowAddresses> addresses = {});

}  // namespace quenlix::cli
