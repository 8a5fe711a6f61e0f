// The film library: every film the user was shown, copied or sent, kept in one SQLite file that the window and
// quenlix-cli share. Writes go through one writer thread and its queue, never the caller's thread; reads answer
// on the caller's thread from a connection of their own, which a writer never blocks (WAL).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "site/Listing.h"

namespace quenlix::library {

class Connection;

// Milliseconds since 1970-01-01 UTC.
using UnixMillis = std::int64_t;
UnixMillis NowMillis();
// "2026-12-12 21:03" in local time.
std::string LocalMinute(UnixMillis time);

// $XDG_DATA_HOME/quenlix/library.sqlite3, or ~/.local/share/quenlix/library.sqlite3 when that is unset.
std::string DefaultLibraryPath();

// The schema version this program writes.
inline constexpr int kLibrarySchemaVersion = 4;

// New films wait outside the search index until this many have gathered, and then go in at once: a thousand films
// cost the index far less written together than forty listings apart. A search reads the waiting films' text.
inline constexpr std::size_t kIndexBatch = 1000;

// Where a listing came from.
struct ListingSource {
    enum class Kind { Category, Search };
    Kind kind = Kind::Category;
    std::string name;  // the category's name in the box, or the search keyword
};

// What the grid shows of a film; a send outranks a copy, and a copy a first sighting.
enum class MarkKind { None, New, Copied, Sent };
struct FilmMark {
    MarkKind kind = MarkKind::None;
    UnixMillis time = 0;  // first seen, last copied or last sent
};

enum class SentFilter { Any, Sent, NotSent };

struct SearchQuery {
    std::string text;  // searched for as written; empty: every film
    SentFilter filter = SentFilter::Any;
    std::size_t limit = 50;
    std::optional<std::int64_t> before;  // the next page: films listed after the one of this id
};

struct FilmRecord {
    std::int64_t id = 0;  // newer films have greater ids
    std::string link;
    std::string title;
    std::string date;
    std::string intro;
    std::optional<std::string> category;  // the category it was last listed in
    std::optional<std::string> keyword;   // the search that last found it
    UnixMillis firstSeen = 0;
    UnixMillis lastSeen = 0;
    std::optional<UnixMillis> copiedAt;                        // the last copy
    std::optional<UnixMillis> sentAt;                          // the last send
    std::vector<std::pair<std::string, std::string>> details;  // label, value (filled by export only)

    // The mark beside the film: New when first seen at or after newSince.
    FilmMark mark(std::optional<UnixMillis> newSince = std::nullopt) const;
};

// One copy or send of a film's addresses; gids is empty for a copy ("" for an address aria2 did not take).
struct HandOffRecord {
    std::string link;
    UnixMillis time = 0;
    std::vector<std::string> addresses;
    std::vector<std::string> gids;
};

struct LibraryStats {
    std::int64_t films = 0;
    std::int64_t sentFilms = 0;
    std::int64_t copies = 0;
    std::int64_t sends = 0;
    std::int64_t bytes = 0;  // the database file, its write-ahead log included
};

// Why the library could not be used or could not keep something.
enum class LibraryProblem {
    Unopenable,   // the file or its folder cannot be opened or created
    Newer,        // written by a newer Quenlix, left as it is
    Busy,         // another program held the file for too long; the write was given up
    WriteFailed,  // the disk is full or the file became unwritable
};
std::string EnglishText(LibraryProblem problem);
std::string ChineseText(LibraryProblem problem);

class FilmLibrary;
class UseLock;
struct CallerClock;

struct LibraryOpening {
    std::unique_ptr<FilmLibrary> library;     // null when the library cannot be used
    std::optional<LibraryProblem> problem;    // why it cannot
    std::string detail;                       // SQLite's or the system's words, for standard error
    std::optional<std::string> movedAsideTo;  // a damaged file was set aside under this name and a new one begun
};

class FilmLibrary {
public:
    // Opens (creating it and its folder when missing) the library at path and brings its schema up to date. A
    // file that is no database or fails its integrity check is renamed path.damaged-YYYYMMDD-HHMMSS and a new one
    // started. The full check runs for a file up to 32 MiB, and for a bigger one after its last user was killed.
    // Never throws for a bad file. indexBatch: how many new films wait to go into the search index together.
    static LibraryOpening Open(const std::string& path, std::size_t indexBatch = kIndexBatch);
    ~FilmLibrary();  // finishes the queued writes
    FilmLibrary(const FilmLibrary&) = delete;
    FilmLibrary& operator=(const FilmLibrary&) = delete;

    const std::string& path() const { return path_; }

    // Queued for the writer thread; each returns at once.
    // Every row with a detail page address, in one transaction.
    void recordListing(const ListingSource& source, const std::vector<ListingRow>& rows, UnixMillis when = NowMillis());
    void recordCopy(const std::string& link, std::vector<std::string> addresses, UnixMillis when = NowMillis());
    void recordSend(const std::string& link, std::vector<std::string> addresses, std::vector<std::string> gids,
                    UnixMillis when = NowMillis());
    // A film's detail fields (label, value) in page order, replacing those kept; searched like titles and intros.
    void recordDetails(const std::string& link, std::vector<std::pair<std::string, std::string>> fields);
    // Waits until everything queued before it is written or given up.
    void flush();
    // Empties the library and wipes the freed space; waits until done. Throws SqliteError when it could not.
    void clear();
    // The last write the writer had to give up since the previous call, once.
    std::optional<LibraryProblem> takeWriteProblem();
    // What the writing has cost so far: for the benchmarks and for anyone asking whether the window waits.
    struct Load {
        std::uint64_t writes = 0;                // tasks the writer thread finished
        std::int64_t writerCpuNanos = 0;         // CPU time the writer thread spent on them
        std::int64_t longestCallerNanos = 0;     // the longest a record call took on its caller's thread
        std::int64_t longestCallerCpuNanos = 0;  // the same in the caller's CPU time
    };
    Load load() const;

    // Reads, on the caller's thread. Throw SqliteError.
    std::vector<FilmRecord> search(const SearchQuery& query) const;
    // One mark an address, in the order given; an address never seen counts as new.
    std::vector<FilmMark> marksFor(const std::vector<std::string>& links, UnixMillis newSince) const;
    // When the film was last sent, if ever.
    std::optional<UnixMillis> sentAt(const std::string& link) const;
    LibraryStats stats() const;
    // Every record, oldest first, from one snapshot.
    void exportAll(const std::function<void(const FilmRecord&)>& film,
                   const std::function<void(const HandOffRecord&)>& copy,
                   const std::function<void(const HandOffRecord&)>& send) const;

private:
    struct Writer;
    using Task = std::function<void(Writer&)>;

    FilmLibrary(std::string path, std::unique_ptr<Connection> writer, std::unique_ptr<Connection> reader,
                std::size_t indexBatch);
    void enqueue(Task task);
    void noteCaller(const CallerClock& clock);
    void writerLoop(std::stop_token stop);
    std::optional<UnixMillis> lastHandOff(const char* table, const std::string& link) const;

    std::string path_;
    std::unique_ptr<UseLock> useLock_;
    std::unique_ptr<Writer> writer_;
    std::unique_ptr<Connection> reader_;
    mutable std::mutex readMutex_;

    mutable std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Task> queue_;
    std::uint64_t queued_ = 0;
    std::uint64_t done_ = 0;
    std::optional<LibraryProblem> writeProblem_;
    Load load_;
    std::jthread thread_;
};

}  // namespace quenlix::library
