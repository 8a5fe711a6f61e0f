// The downloads Quenlix sent as rows to show, from aria2's listing and the records: what changed since the last
// listing, which downloads just ended, and how often to ask again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "aria2/Aria2Downloads.h"
#include "aria2/DownloadRecords.h"

namespace quenlix {

struct DownloadRow {
    std::string gid;
    std::string film;
    std::string fileName;  // the last part of aria2's path, else of the address
    std::string dir;
    std::uint64_t total = 0;
    std::uint64_t completed = 0;
    std::uint64_t speed = 0;
    std::optional<std::int64_t> remainingSeconds;  // smoothed; none when unknown or not downloading
    DownloadState state = DownloadState::Waiting;
    int errorCode = 0;
    std::vector<std::string> uris;

    // Progress in tenths of a percent, 0 to 1000.
    int permille() const;
    bool operator==(const DownloadRow&) const = default;
};

// A download that ended while Quenlix watched it.
struct DownloadEnded {
    DownloadRow row;  // state Complete or Failed
};

class DownloadList {
public:
    using Clock = std::chrono::steady_clock;

    struct Update {
        bool reset = false;                // the rows themselves changed (added, gone, reordered)
        std::vector<std::size_t> changed;  // otherwise: the rows whose values changed
        std::vector<DownloadEnded> ended;  // completed or failed since the last listing
    };

    // Rows for every record aria2 still knows, in the order they were sent.
    Update apply(const std::vector<Aria2Download>& listing, const std::vector<DownloadRecord>& records,
                 Clock::time_point now);
    const std::vector<DownloadRow>& rows() const { return rows_; }
    // Downloads just sent: their end is news even when aria2 ended them before the next listing, also the first.
    void expect(const std::vector<std::string>& gids);
    // Anything downloading or waiting to.
    bool anyActive() const;

private:
    struct Seen {
        DownloadState state = DownloadState::Waiting;
        double smoothedSpeed = 0;
    };
    std::vector<DownloadRow> rows_;
    std::unordered_map<std::string, Seen> seen_;
    bool first_ = true;
};

// How long until the next listing: often while something downloads, rarely when all is idle, and never while
// nobody looks and nothing downloads.
std::optional<std::chrono::milliseconds> PollInterval(bool anyActive, bool windowOpen);

// The name a download's file has or will have.
std::string FileNameOf(const std::string& pathOrAddress);

}  // namespace quenlix
