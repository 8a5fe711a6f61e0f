/*
 * Keeps the list of sent downloads in memory and mirrors it to a JSON array of objects with gid,
 * film and address, loaded once in the constructor and rewritten whole after every change. add,
 * forget and replaceGid each take the mutex, change records_ and call save while still holding it,
 * so two saves never interleave. Loading tolerates damage: a missing file gives no records, an
 * oversized, unparsable or non-array file is renamed aside, and entries without a string gid are
 * skipped.
 */
#include "aria2/DownloadRecords.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "site/BoundedJson.h"

namespace quenlix {

namespace {

// A records file larger than this is not ours to read whole.
constexpr std::uintmax_t kMaxRecordsFile = 64u << 20;

std::vector<DownloadRecord> ReadRecords(const std::filesystem::path& file)
{
    std::error_code error;
    // With an error_code, exists also reports false when the path cannot be checked, so that case
    // reads as no records instead of throwing.
    if (!std::filesystem::exists(file, error)) {
        return {};
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::optional<nlohmann::json> parsed;
    // A size error or a file over 64 MiB leaves parsed empty and is treated below as damaged.
    if (!error && size <= kMaxRecordsFile) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        parsed = ParseBoundedJson(text.str(), 8);
    }
    if (!parsed || !parsed->is_array()) {
        // Kept for the user to look at; the next save would otherwise lose it for good.
        std::filesystem::path aside = file;
        aside += ".bad";
        std::filesystem::rename(file, aside, error);
        return {};
    }
    std::vector<DownloadRecord> records;
    for (const nlohmann::json& entry : *parsed) {
        if (!entry.is_object() || !entry.contains("gid") || !entry["gid"].is_string()) {
            continue;
        }
        // A missing or non-string film or address becomes an empty string rather than dropping the
        // entry.
        const auto text = [&](const char* key) {
            const auto found = entry.find(key);
            return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
        };
        records.push_back({text("gid"), text("film"), text("address")});
    }
    return records;
}

}  // namespace

std::filesystem::path QuenlixDataFolder()
{
    // Only an absolute XDG_DATA_HOME is used; with no HOME either, the folder falls under /tmp.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::filesystem::path(data) / "quenlix";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / ".local/share/quenlix";
}

// file_ is declared before records_ and so is initialised first, which ReadRecords(file_) relies
// on.
JsonDownloadRecords::JsonDownloadRecords(std::filesystem::path file)
    : file_(std::move(file)),
      records_(ReadRecords(file_))
{
}

std::vector<DownloadRecord> JsonDownloadRecords::all() const
{
    const std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so callers may use it while other threads change the
    // records.
    return records_;
}

void JsonDownloadRecords::add(const std::vector<DownloadRecord>& records)
{
    const std::lock_guard lock(mutex_);
    records_.insert(records_.end(), records.begin(), records.end());
    save();
}

void JsonDownloadRecords::forget(const std::vector<std::string>& gids)
{
    const std::lock_guard lock(mutex_);
    // Every record whose GID is in gids goes, duplicates included; GIDs with no record are
    // ignored.
    std::erase_if(records_, [&](const DownloadRecord& record) {
        return std::find(gids.begin(), gids.end(), record.gid) != gids.end();
    });
    save();
}

void JsonDownloadRecords::replaceGid(const std::string& oldGid, const std::string& newGid)
{
    const std::lock_guard lock(mutex_);
    // Every record carrying oldGid is renamed, not only the first.
    for (DownloadRecord& record : records_) {
        if (record.gid == oldGid) {
            record.gid = newGid;
        }
    }
    save();
}

void JsonDownloadRecords::save() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const DownloadRecord& record : records_) {
        list.push_back({{"gid", record.gid}, {"film", record.film}, {"address", record.address}});
    }
    // The replace error handler substitutes invalid UTF-8 instead of throwing, so an odd title or
    // address never stops a save.
    const std::string text = list.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    std::filesystem::path temporary = file_;
    temporary += ".new";
    // A crash mid-write leaves the old file whole: the new one only replaces it once complete.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        // On any failure the previous file stays in place.
        return;
    }
    std::size_t written = 0;
    // write may take fewer bytes than asked; the loop goes on from where it stopped and gives up
    // on an error or a zero count.
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // fsync before the rename makes the contents reach disk before they replace the old file; a
    // partial write deletes the temporary file instead.
    const bool whole = written == text.size() && fsync(fd) == 0;
    close(fd);
    if (whole) {
        std::filesystem::rename(temporary, file_, error);
    } else {
        std::filesystem::remove(temporary, error);
    }
}

}  // namespace quenlix
