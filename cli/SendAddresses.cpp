#include "cli/SendAddresses.h"

#include "cli/FailureText.h"

namespace quenlix::cli {

std::optional<std::string> SendAddresses(const Aria2Endpoint& endpoint, std::span<RowAddresses> rows)
{
    for (RowAddresses& row : rows) {
        row.gids.assign(row.addresses.size(), std::string());
    }
    for (RowAddresses& row : rows) {
        for (std::size_t i = 0; i < row.addresses.size(); ++i) {
            try {
                row.gids[i] = Aria2AddUri(endpoint, row.addresses[i]).english();
            } catch (const Aria2Error& error) {
                return OneLine(error.what());
            }
        }
    }
    return std::nullopt;
}

}  // namespace quenlix::cli
