// The downloads Quenlix sent, by GID: only these are shown and followed. Kept behind an interface so that a
// film library can hold them later instead of a file of their own.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace quenlix {

struct DownloadRecord {
    std::string gid;
    std::string film;     // the film's title as the list showed it; may be empty
    std::string address;  // the address sent
};

class DownloadRecords {
public:
    virtual ~DownloadRecords() = default;
    virtual std::vector<DownloadRecord> all() const = 0;
    virtual void add(const std::vector<DownloadRecord>& records) = 0;
    virtual void forget(const std::vector<std::string>& gids) = 0;
    // A retried download has a new GID and stays the same record.
    virtual void replaceGid(const std::string& oldGid, const std::string& newGid) = 0;
};

// Records in a JSON file, rewritten whole on every change (through a temporary file, mode 0600). A file that
// cannot be read counts as empty and is kept aside as FILE.bad rather than overwritten.
class JsonDownloadRecords : public DownloadRecords {
public:
    explicit JsonDownloadRecords(std::filesystem::path file);
    std::vector<DownloadRecord> all() const override;
    void add(const std::vector<DownloadRecord>& records) override;
    void forget(const std::vector<std::string>& gids) override;
    void replaceGid(const std::string& oldGid, const std::string& newGid) override;

private:
    void save() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::vector<DownloadRecord> records_;
};

// $XDG_DATA_HOME/quenlix, else ~/.local/share/quenlix: where the records and aria2's session live.
std::filesystem::path QuenlixDataFolder();

}  // namespace quenlix
