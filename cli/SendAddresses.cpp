/*
 * Flattens every row's addresses into one list, sends them with a single Aria2SendNew call, then
 * walks the rows in the same order to map each result back to its row's gids slot. Results for
 * downloads aria2 already has are counted and reported once on standard error. A refused address
 * keeps an empty gid, and only the first refusal becomes the return value. Accepted addresses with
 * a visible GID are recorded.
 */
#include "cli/SendAddresses.h"

#include <iostream>

#include "aria2/Aria2Downloads.h"
#include "cli/FailureText.h"

namespace quenlix::cli {

std::optional<std::string> SendAddresses(const Aria2Endpoint& endpoint, std::span<RowAddresses> rows,
                                         std::vector<std::string>* sentGids, DownloadRecords* records)
{
    std::vector<std::string> addresses;
    for (RowAddresses& row : rows) {
        // Sizing gids to the address count, and clearing any earlier values, makes the second loop
        // take exactly one entry of sent per address.
        row.gids.assign(row.addresses.size(), std::string());
        addresses.insert(addresses.end(), row.addresses.begin(), row.addresses.end());
    }
    std::vector<SentAddress> sent;
    try {
        sent = Aria2SendNew(endpoint, addresses);
    } catch (const Aria2Error& error) {
        // A failure of the whole request returns before any gid is set, so every gid stays "".
        return OneLine(error.what());
    }
    std::optional<std::string> failure;
    std::vector<DownloadRecord> added;
    std::size_t skipped = 0;
    std::size_t next = 0;
    for (RowAddresses& row : rows) {
        for (std::string& gid : row.gids) {
            const SentAddress& one = sent[next++];
            if (one.alreadyThere) {
                ++skipped;
            } else if (one.failed) {
                if (!failure) {
                    failure = OneLine("aria2 refused the request: " + one.error.english());
                }
            } else {
                // A hidden GID shows as a placeholder in the row but is neither recorded nor added
                // to sentGids, since there is no real GID to use.
                gid = one.gidHidden ? std::string(kAria2SecretHiddenEnglish) : one.gid;
                if (!one.gidHidden) {
                    added.push_back({one.gid, {}, one.address});
                    if (sentGids != nullptr) {
                        sentGids->push_back(one.gid);
                    }
                }
            }
        }
    }
    if (records != nullptr && !added.empty()) {
        records->add(added);
    }
    if (skipped > 0) {
        std::cerr << "quenlix-cli: " << skipped << (skipped == 1 ? " address is" : " addresses are")
                  << " already among aria2's downloads, not sent again\n";
    }
    return failure;
}

}  // namespace quenlix::cli
