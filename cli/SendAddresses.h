// --send: hands the addresses of quenlix-cli's output to aria2.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/RowAddresses.h"
#include "site/Aria2Rpc.h"

namespace quenlix::cli {

// Sends every address of every row, in order, and fills each row's gids. Stops at the first address aria2
// does not take (the rest keep an empty GID) and returns why, as one line without the secret.
std::optional<std::string> SendAddresses(const Aria2Endpoint& endpoint, std::span<RowAddresses> rows);

}  // namespace quenlix::cli
