/*
 * Shows the downloads Quenlix recorded as aria2 reports them, and follows them for --send --wait.
 * Each call of Listed builds a fresh DownloadList from aria2's current list and the stored
 * records, so no state is carried between calls. PrintDownloads reads it once and prints it.
 * WaitForDownloads reads it every second until none of the given GIDs is still running. CliAria2
 * chooses which aria2 those calls reach.
 */
#include "cli/DownloadsCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "aria2/DownloadList.h"
#include "aria2/ManagedAria2.h"
#include "cli/PlainField.h"
#include "startup/Aria2Setup.h"

namespace quenlix::cli {

namespace {

// "?" is returned only for a value outside the listed enumerators.
const char* StateName(DownloadState state)
{
    switch (state) {
    case DownloadState::Waiting:
        return "waiting";
    case DownloadState::Active:
        return "active";
    case DownloadState::Paused:
        return "paused";
    case DownloadState::Complete:
        return "complete";
    case DownloadState::Failed:
        return "failed";
    case DownloadState::Removed:
        return "removed";
    }
    return "?";
}

DownloadList Listed(Aria2Access& aria2)
{
    DownloadList list;
    list.apply(Aria2ListDownloads(aria2.endpoint({})), aria2.records().all(), DownloadList::Clock::now());
    return list;
}

}  // namespace

std::shared_ptr<Aria2Access> CliAria2(const Settings& settings, bool addressGiven, const Aria2Endpoint& endpoint)
{
    // An address given on the command line, or a setup not managed by Quenlix, leads to an
    // external aria2 at endpoint, keeping records in downloads.json in Quenlix's data folder.
    // Otherwise the access is the one the settings describe.
    if (addressGiven || !settings.aria2Managed()) {
        return std::make_shared<ExternalAria2>(
            endpoint, std::make_shared<JsonDownloadRecords>(QuenlixDataFolder() / "downloads.json"));
    }
    return Aria2AccessFor(settings);
}

void PrintDownloads(Aria2Access& aria2, bool json)
{
    const DownloadList list = Listed(aria2);
    if (json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const DownloadRow& row : list.rows()) {
            nlohmann::ordered_json object = {{"gid", row.gid},
                                             {"film", row.film},
                                             {"file", row.fileName},
                                             {"state", StateName(row.state)},
                                             {"total", row.total},
                                             {"completed", row.completed},
                                             {"progress", row.permille() / 10.0}};
            if (row.state == DownloadState::Failed) {
                object["error"] = Aria2ErrorEnglish(row.errorCode);
            }
            rows.push_back(std::move(object));
        }
        std::cout << nlohmann::ordered_json{{"downloads", std::move(rows)}}.dump(
                         2, ' ', false, nlohmann::json::error_handler_t::replace)
                  << "\n";
        return;
    }
    for (const DownloadRow& row : list.rows()) {
        std::string state = StateName(row.state);
        if (row.state == DownloadState::Failed) {
            state += " (" + Aria2ErrorEnglish(row.errorCode) + ")";
        }
        std::cout << row.gid << '\t' << state << '\t' << row.completed << '/' << row.total << '\t'
                  << row.permille() / 10 << "%\t" << PlainField(row.fileName) << "\n";
    }
}

std::optional<std::string> WaitForDownloads(Aria2Access& aria2, const std::vector<std::string>& gids)
{
    // Only rows whose GID is in gids are counted. A GID that aria2 no longer lists adds nothing
    // and cannot keep the wait going.
    const std::set<std::string> waited(gids.begin(), gids.end());
    const bool terminal = isatty(STDERR_FILENO) != 0;
    for (;;) {
        const DownloadList list = Listed(aria2);
        std::uint64_t total = 0;
        std::uint64_t completed = 0;
        std::size_t running = 0;
        std::string failures;
        for (const DownloadRow& row : list.rows()) {
            if (waited.count(row.gid) == 0) {
                continue;
            }
            total += row.total;
            completed += row.completed;
            if (row.state == DownloadState::Failed) {
                failures +=
                    (failures.empty() ? "" : "; ") + PlainField(row.fileName) + ": " + Aria2ErrorEnglish(row.errorCode);
            } else if (row.state != DownloadState::Complete) {
                ++running;
            }
        }
        if (terminal) {
            // The bar is 30 characters wide. For 300 of 1200 bytes, percent is 25 and filled is
            // 25*30/100 = 7. With no byte totals known yet, percent is 0.
            const int percent = total == 0 ? 0 : static_cast<int>(100.0 * completed / total);
            const int filled = percent * 30 / 100;
            std::cerr << "\r[" << std::string(filled, '#') << std::string(30 - filled, '-') << "] " << percent << "%  "
                      << running << " running " << std::flush;
        }
        if (running == 0) {
            if (terminal) {
                std::cerr << "\n";
            }
            // Failures are joined with "; " in list order, and the caller decides the exit status.
            return failures.empty() ? std::nullopt : std::optional<std::string>("downloads failed: " + failures);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));  // aria2's own cadence of progress
    }
}

}  // namespace quenlix::cli
