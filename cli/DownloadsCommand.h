// quenlix-cli downloads, and --send --wait: the downloads Quenlix sent, as aria2 has them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aria2/Aria2Access.h"
#include "settings/Settings.h"

namespace quenlix::cli {

// The aria2 the command talks to: the one the command line or the settings name, else Quenlix's own aria2c.
std::shared_ptr<Aria2Access> CliAria2(const Settings& settings, bool addressGiven, const Aria2Endpoint& endpoint);

// Prints every download Quenlix sent that aria2 still knows: state, bytes and progress, one a line or as JSON.
// Throws Aria2Error.
void PrintDownloads(Aria2Access& aria2, bool json);

// Waits until every download of gids has ended, with a progress bar on standard error when it is a terminal.
// Returns a line naming each failed download and why, or nothing when all completed. Throws Aria2Error.
std::optional<std::string> WaitForDownloads(Aria2Access& aria2, const std::vector<std::string>& gids);

}  // namespace quenlix::cli
