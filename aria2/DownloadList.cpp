/*
 * Turns aria2's listing and the stored records into display rows, keeping per-GID state between
 * calls so that each apply can report what changed, which downloads ended while watched, and a
 * smoothed remaining time. apply matches each record to the listing by GID, keeps the records'
 * order, and skips records aria2 no longer knows or has marked Removed. It then compares the new
 * rows with the previous ones: a different count or GID order yields reset, else the indices of
 * rows whose values differ. expect seeds the per-GID state before a download first appears, and
 * PollInterval picks the next delay from whether anything runs and whether the window is open.
 */
#include "aria2/DownloadList.h"

#include <algorithm>
#include <cmath>

#include "site/OutsideText.h"

namespace quenlix {

namespace {

// Weight of the newest speed sample: the remaining time follows a real change in a few seconds, but one slow or
// fast second does not make it jump.
constexpr double kSpeedWeight = 0.3;

bool Ended(DownloadState state)
{
    return state == DownloadState::Complete || state == DownloadState::Failed;
}

}  // namespace

// A completed download reads 1000 even when total is 0 or stale. Otherwise an unknown size (total
// 0) reads 0, and the ratio is capped so completed above total never passes 1000; for example, 250
// of 1000 bytes gives 250.
int DownloadRow::permille() const
{
    if (state == DownloadState::Complete) {
        return 1000;
    }
    if (total == 0) {
        return 0;
    }
    return static_cast<int>(std::min(1000.0, 1000.0 * static_cast<double>(completed) / static_cast<double>(total)));
}

std::string FileNameOf(const std::string& pathOrAddress)
{
    // Trailing slashes are dropped first so that "a/b/" names b rather than nothing; text without
    // any slash is used whole.
    std::string_view text = pathOrAddress;
    while (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    const std::size_t slash = text.rfind('/');
    return CleanOutsideText(std::string(slash == std::string_view::npos ? text : text.substr(slash + 1)), 255);
}

DownloadList::Update DownloadList::apply(const std::vector<Aria2Download>& listing,
                                         const std::vector<DownloadRecord>& records, Clock::time_point)
{
    // The pointers into listing are valid only during this call; a duplicate GID keeps its first
    // entry because emplace does not overwrite.
    std::unordered_map<std::string, const Aria2Download*> byGid;
    for (const Aria2Download& download : listing) {
        byGid.emplace(download.gid, &download);
    }
    std::vector<DownloadRow> rows;
    rows.reserve(records.size());
    Update update;
    std::unordered_map<std::string, Seen> seen;
    for (const DownloadRecord& record : records) {
        const auto found = byGid.find(record.gid);
        if (found == byGid.end() || found->second->state == DownloadState::Removed) {
            continue;
        }
        const Aria2Download& download = *found->second;
        DownloadRow row;
        row.gid = download.gid;
        row.film = CleanOutsideText(record.film);
        row.fileName = FileNameOf(download.path.empty() ? record.address : download.path);
        row.dir = download.dir;
        row.total = download.total;
        row.completed = download.completed;
        row.state = download.state;
        row.errorCode = download.state == DownloadState::Failed ? download.errorCode : 0;
        row.uris = download.uris.empty() ? std::vector<std::string>{record.address} : download.uris;
        const bool active = download.state == DownloadState::Active;
        row.speed = active ? download.speed : 0;

        Seen now;
        now.state = download.state;
        // Exponential smoothing over the previous apply's value: a previous 1000 B/s and a new
        // 2000 B/s give 0.3*2000 + 0.7*1000 = 1300. A previous value of 0 (new or just resumed)
        // starts from the raw speed, and a download that is not active resets to 0.
        const auto before = seen_.find(row.gid);
        const double previous = before != seen_.end() ? before->second.smoothedSpeed : 0;
        now.smoothedSpeed = !active ? 0
                            : previous <= 0
                                ? static_cast<double>(row.speed)
                                : kSpeedWeight * static_cast<double>(row.speed) + (1 - kSpeedWeight) * previous;
        // The remaining time is given only with a smoothed speed of at least 1 B/s and a known
        // size not yet passed; partial seconds round up, so 1301 bytes left at 1300 B/s gives 2.
        if (active && now.smoothedSpeed >= 1 && row.total >= row.completed && row.total > 0) {
            row.remainingSeconds = static_cast<std::int64_t>(
                std::ceil(static_cast<double>(row.total - row.completed) / now.smoothedSpeed));
        }
        // Only an end seen happen is news; what had ended before Quenlix looked is not.
        const bool wasRunning = before != seen_.end() ? !Ended(before->second.state) : !first_;
        // A GID not seen before counts as running on every listing but the first; expect() inserts
        // a default Waiting entry so that it counts even on the first.
        if (Ended(row.state) && wasRunning) {
            update.ended.push_back({row});
        }
        seen.emplace(row.gid, now);
        rows.push_back(std::move(row));
    }
    first_ = false;
    // seen_ is replaced rather than merged, so a GID absent from this listing loses its smoothed
    // speed and its last state.
    seen_ = std::move(seen);
    update.reset = rows.size() != rows_.size() ||
                   !std::equal(rows.begin(), rows.end(), rows_.begin(),
                               [](const DownloadRow& a, const DownloadRow& b) { return a.gid == b.gid; });
    if (!update.reset) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!(rows[i] == rows_[i])) {
                update.changed.push_back(i);
            }
        }
    }
    rows_ = std::move(rows);
    return update;
}

void DownloadList::expect(const std::vector<std::string>& gids)
{
    for (const std::string& gid : gids) {
        // try_emplace leaves an existing entry untouched, so expecting a GID already seen resets
        // neither its speed nor its state.
        seen_.try_emplace(gid);  // waiting until a listing says otherwise
    }
}

bool DownloadList::anyActive() const
{
    return std::any_of(rows_.begin(), rows_.end(), [](const DownloadRow& row) {
        return row.state == DownloadState::Active || row.state == DownloadState::Waiting;
    });
}

std::optional<std::chrono::milliseconds> PollInterval(bool anyActive, bool windowOpen)
{
    if (anyActive) {
        return std::chrono::seconds(1);
    }
    if (windowOpen) {
        return std::chrono::seconds(10);
    }
    return std::nullopt;
}

}  // namespace quenlix
