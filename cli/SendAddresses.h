// --send: hands the addresses of quenlix-cli's output to aria2.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/RowAddresses.h"
#include "aria2/Aria2Rpc.h"
#include "aria2/DownloadRecords.h"

namespace quenlix::cli {

// Sends every address of every row that aria2 does not have yet, in one request after one check, and fills each
// row's gids ("" for one not sent). Returns why aria2 did not take every address, as one line without the
// secret; the GIDs of the new downloads go to sentGids and records when given.
std::optional<std::string> SendAddresses(const Aria2Endpoint& endpoint, std::span<RowAddresses> rows,
                                         std::vector<std::string>* sentGids = nullptr,
                                         DownloadRecords* records = nullptr);

}  // namespace quenlix::cli
