/*
 * Turns a listing, plus the addresses optionally fetched for each row, into text:
 * FormatListingPlain gives tab-separated lines and FormatListingJson gives one JSON object. Both
 * pair addresses[i] with rows[i], ignore addresses past the last row, and give rows past the last
 * address no address part. FormatAddressLines writes the address lines for the plain form and is
 * used by the links command too.
 */
#include "cli/ListingOutput.h"

#include <nlohmann/json.hpp>

#include "cli/PlainField.h"
#include "site/OneUri.h"

namespace quenlix::cli {

std::string FormatAddressLines(const RowAddresses& row, const std::string& indent)
{
    std::string out;
    for (std::size_t i = 0; i < row.addresses.size(); ++i) {
        // With gids present, every address indexes gids[i], so gids must be at least as long as
        // addresses; an empty gid prints "-".
        if (!row.gids.empty()) {
            out += indent + (row.gids[i].empty() ? std::string("-") : row.gids[i]) + '\t' + AsOneUri(row.addresses[i]) +
                   '\n';
        } else {
            out += indent + AsOneUri(row.addresses[i]) + '\n';
        }
    }
    return out;
}

std::string FormatListingPlain(const ListingResult& listing, std::span<const RowAddresses> addresses)
{
    // A missing page count prints as "pages: -".
    std::string out = "pages: " + (listing.pageCount ? std::to_string(*listing.pageCount) : std::string("-")) + "\n";
    for (std::size_t i = 0; i < listing.rows.size(); ++i) {
        const ListingRow& row = listing.rows[i];
        out += PlainLineStart(row.title) + '\t' + PlainField(row.date) + '\t' + PlainField(row.intro) + '\t' +
               PlainField(row.link.value_or("")) + '\n';
        if (i < addresses.size()) {
            // Only address lines start with whitespace, so a reader of indented lines never takes anything else.
            if (addresses[i].error) {
                out += "error: " + PlainField(*addresses[i].error) + '\n';
            }
            out += FormatAddressLines(addresses[i], "  ");
        }
    }
    return out;
}

std::string FormatListingJson(const ListingResult& listing, std::span<const RowAddresses> addresses)
{
    // ordered_json keeps the keys in the documented order.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < listing.rows.size(); ++i) {
        const ListingRow& row = listing.rows[i];
        nlohmann::ordered_json object = {
            {"title", row.title},
            {"date", row.date},
            {"intro", row.intro},
            {"link", row.link ? nlohmann::ordered_json(*row.link) : nlohmann::ordered_json(nullptr)},
        };
        // Rows without a matching entry get neither "addresses" nor "error".
        if (i < addresses.size()) {
            if (addresses[i].error) {
                object["error"] = *addresses[i].error;
            } else {
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                for (const std::string& address : addresses[i].addresses) {
                    list.push_back(AsOneUri(address));
                }
                object["addresses"] = std::move(list);
                // "gids" appears only for sends; a gid that is empty is written as null.
                if (!addresses[i].gids.empty()) {
                    nlohmann::ordered_json gids = nlohmann::ordered_json::array();
                    for (const std::string& gid : addresses[i].gids) {
                        gids.push_back(gid.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(gid));
                    }
                    object["gids"] = std::move(gids);
                }
            }
        }
        rows.push_back(std::move(object));
    }
    nlohmann::ordered_json object;
    // null when the page count is unknown, so the key is always present.
    object["pageCount"] =
        listing.pageCount ? nlohmann::ordered_json(*listing.pageCount) : nlohmann::ordered_json(nullptr);
    object["rows"] = std::move(rows);
    // Our decoders emit valid UTF-8; replacing keeps a broken byte from aborting the whole output anyway.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace quenlix::cli
