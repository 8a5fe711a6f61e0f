/*
 * Keeps the film library in one SQLite file: Open creates or checks the file, sets a damaged one
 * aside and starts afresh, then builds a FilmLibrary holding a writer connection and a query-only
 * reader connection. Each record call trims its input on the caller's thread and pushes a task
 * onto queue_. A single writer thread runs those tasks in order against Writer's prepared
 * statements, retries while the file is busy and counts what it finished, which is what flush
 * waits on. Reads take readMutex_ and query the reader connection directly. Search reads films
 * both through the film_keys index and from the unindexed table, then merges the two by id.
 */
#include "library/FilmLibrary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "library/Schema.h"
#include "library/SearchText.h"
#include "library/Sqlite.h"
#include "site/AsciiText.h"

namespace quenlix::library {

namespace fs = std::filesystem;

namespace {

// Another program's write takes milliseconds; this long means it is stuck, and the record is retried.
constexpr int kBusyTimeoutMs = 5000;
// How many times the writer thread runs one task while SQLite keeps reporting busy. Each run may
// already have waited up to kBusyTimeoutMs inside SQLite, so a task is given up after about six
// such waits.
constexpr int kBusyAttempts = 6;
// Bounds on what a hostile page can make the library keep.
constexpr std::size_t kMaxRowsPerListing = 1000;
constexpr std::size_t kMaxLinkBytes = 4096;
constexpr std::size_t kMaxTextBytes = 4096;
// Also caps the gids of a send and the number of detail fields a film keeps.
constexpr std::size_t kMaxAddresses = 1000;
// Longer search text returns no films rather than reaching SQLite.
constexpr std::size_t kMaxSearchBytes = 4096;

// A full integrity check reads the whole file: at every start for a library up to this size (some 75,000 films,
// well under a second), and for a bigger one only when the last program to use it did not close it.
constexpr std::uintmax_t kAlwaysCheckBytes = 32u << 20;

// The file is no database or a damaged one.
class Damaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens one connection and sets it up for sharing the file. With check set, it throws Damaged when
// SQLite's integrity check reports anything but "ok".
std::unique_ptr<Connection> OpenConnection(const std::string& path, bool check)
{
    // Each call makes its own connection, so Open's writer and reader never share a handle.
    auto connection = std::make_unique<Connection>(path, false);
    // Makes SQLite wait up to kBusyTimeoutMs for another program's lock before it reports busy.
    connection->exec("PRAGMA busy_timeout = " + std::to_string(kBusyTimeoutMs));
    // Reading the journal mode reads the header: a file that is no database fails here.
    connection->exec("PRAGMA journal_mode = WAL");
    // With WAL, NORMAL loses no committed transaction when the program dies, only on a power cut.
    connection->exec("PRAGMA synchronous = NORMAL");
    if (check) {
        // The argument 1 stops the check after the first problem, so the Damaged message is a
        // single row.
        Statement integrity = connection->prepare("PRAGMA integrity_check(1)");
        if (!integrity.step() || integrity.text(0) != "ok") {
            throw Damaged(integrity.text(0));
        }
    }
    // Ownership passes to the caller, which is Open: it keeps the writer for Writer and the reader
    // for reads.
    return connection;
}

// Creates the file with mode 0600 when it is missing, so that SQLite's own files (-wal, -shm) take that mode too.
void CreateFile(const std::string& path)
{
    // A path with no folder part, such as "library.sqlite3", is created in the working directory.
    const fs::path file(path);
    if (file.has_parent_path() && !fs::exists(file.parent_path())) {
        fs::create_directories(file.parent_path());
        // Only the innermost folder is narrowed to owner-only; any folders above it that
        // create_directories made keep the default mode.
        fs::permissions(file.parent_path(), fs::perms::owner_all);
    }
    // Without O_EXCL an existing file is opened and left as it is; mode 0600 applies only when the
    // file is created here.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + path);
    }
    ::close(fd);
}

}  // namespace

// Every program using the library holds a shared flock on its file (flock and SQLite's own fcntl locks do not
// meet). Whoever opens it alone and finds a write-ahead log left behind knows the last user was killed.
class UseLock {
public:
    // The descriptor is used only for flock. A failed open leaves fd_ negative and alone_ false,
    // so a killed last user is then never detected.
    explicit UseLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        // A non-blocking exclusive flock succeeds only when no other process holds any flock on
        // the file, that is, when this program is its only user.
        alone_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
        if (fd_ >= 0) {
            // Converts the exclusive lock, or takes a new one, to shared. Shared locks are
            // compatible with each other, so this does not wait on other users, and each later
            // opener sees this one and is not alone.
            flock(fd_, LOCK_SH);
        }
    }
    ~UseLock()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    UseLock(const UseLock&) = delete;
    UseLock& operator=(const UseLock&) = delete;
    // Read by NeedsFullCheck: true only when this open found no other user of the file.
    bool alone() const { return alone_; }

private:
    // Closing this descriptor in the destructor drops the shared flock.
    int fd_;
    bool alone_ = false;
};

namespace {

// Whether this open must run the full integrity check.
bool NeedsFullCheck(const std::string& path, const UseLock& lock)
{
    // Shared by both size calls; the second call overwrites it, so logLeft depends only on the
    // -wal file.
    std::error_code missing;
    // When the size cannot be read, the error_code overload returns the all-ones value, which is
    // never <= kAlwaysCheckBytes.
    const std::uintmax_t size = fs::file_size(path, missing);
    const std::uintmax_t log = fs::file_size(path + "-wal", missing);
    // A missing or empty log means the last user closed the file normally.
    const bool logLeft = !missing && log > 0;
    // A 10 MiB file is always checked. A 100 MiB file is checked only when this program is alone
    // and a non-empty -wal lies beside it; while another program holds its lock, the check is
    // skipped.
    return size <= kAlwaysCheckBytes || (lock.alone() && logLeft);
}

// Formats the present local time; the 32-byte buffer holds the 15 characters of "%Y%m%d-%H%M%S"
// with room to spare.
std::string LocalStamp(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Renames the damaged file (and its write-ahead log) out of the way; returns its new name.
std::string MoveAside(const std::string& path)
{
    // Example: library.sqlite3.damaged-20250101-120000. When that name exists, the loop tries the
    // same stamp with "-2", then "-3", and so on.
    std::string aside = path + ".damaged-" + LocalStamp("%Y%m%d-%H%M%S");
    for (int n = 2; fs::exists(aside); ++n) {
        aside = path + ".damaged-" + LocalStamp("%Y%m%d-%H%M%S") + "-" + std::to_string(n);
    }
    // Unlike the later steps this rename throws on failure; Open catches the filesystem_error and
    // reports Unopenable.
    fs::rename(path, aside);
    std::error_code ignored;
    // The log is moved with the file, so the set-aside copy keeps the transactions that were still
    // in its log.
    if (fs::exists(path + "-wal", ignored)) {
        fs::rename(path + "-wal", aside + "-wal", ignored);
    }
    // The -shm index holds no data of its own, so removing it leaves the new file to start with a
    // fresh one.
    fs::remove(path + "-shm", ignored);
    return aside;
}

std::string JsonList(const std::vector<std::string>& items)
{
    // Compact JSON such as ["a","b"]. The replace handler writes bytes that are not valid UTF-8 as
    // U+FFFD instead of throwing.
    return nlohmann::json(items).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Turns stored JSON back into strings. Text that is not a JSON array of strings yields an empty
// list instead of an exception.
std::vector<std::string> ParseList(const std::string& text)
{
    try {
        // A non-array value throws nlohmann's type_error, which derives from json::exception and
        // is caught below as well.
        return nlohmann::json::parse(text).get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

// Turns a NULL column, such as a max() over no rows, into nullopt.
std::optional<UnixMillis> OptionalTime(const Statement& statement, int column)
{
    if (statement.isNull(column)) {
        return std::nullopt;
    }
    return statement.integer(column);
}

// The column order here is the one ReadFilm reads by index. The last two columns give the latest
// copy and send times, NULL for a film never copied or sent.
constexpr const char* kFilmColumns =
    "f.id, f.link, f.title, f.date, f.intro, f.category, f.keyword, f.first_seen, f.last_seen, "
    "(SELECT max(time) FROM copies c WHERE c.link = f.link), (SELECT max(time) FROM sends s WHERE s.link = f.link)";

// Leaves details empty; only exportAll fills them, from a separate query.
FilmRecord ReadFilm(const Statement& statement)
{
    FilmRecord film;
    film.id = statement.integer(0);
    film.link = statement.text(1);
    film.title = statement.text(2);
    film.date = statement.text(3);
    film.intro = statement.text(4);
    film.category = statement.optionalText(5);
    film.keyword = statement.optionalText(6);
    film.firstSeen = statement.integer(7);
    film.lastSeen = statement.integer(8);
    film.copiedAt = OptionalTime(statement, 9);
    film.sentAt = OptionalTime(statement, 10);
    return film;
}

// What a search statement reads besides ?2, the id to stay below, and ?3, the limit.
enum class SearchBy { Nothing, Keys, Text, KeysAndText };

// The films a search statement finds; ?1 is the key query, ?4 the folded text.
std::vector<FilmRecord> ReadFilms(Connection& connection, const std::string& sql, const SearchQuery& query, SearchBy by)
{
    // Both ?2 and ?3 are bound on every path; ?1 and ?4 are bound only when the SQL for this
    // SearchBy names them.
    Statement statement = connection.prepare(sql);
    // KeyQuery turns the search text into a query for film_keys MATCH.
    if (by == SearchBy::Keys || by == SearchBy::KeysAndText) {
        statement.bind(1, KeyQuery(query.text));
    }
    if (by == SearchBy::Text || by == SearchBy::KeysAndText) {
        statement.bind(4, Lower(query.text));
    }
    // Without a before id, INT64_MAX lets every id pass "< ?2", so the first page starts at the
    // newest film.
    statement.bind(2, query.before.value_or(INT64_MAX));
    // Each statement is limited on its own, so search can receive up to twice the limit before it
    // cuts the merged list.
    statement.bind(3, static_cast<std::int64_t>(query.limit));
    std::vector<FilmRecord> films;
    while (statement.step()) {
        films.push_back(ReadFilm(statement));
    }
    return films;
}

// holds_text(text, folded) in SQL: HoldsText.
void HoldsTextFunction(sqlite3_context* context, int /*count*/, sqlite3_value** values)
{
    // A NULL argument, such as a film with no intro, becomes an empty view instead of a null
    // pointer.
    const auto view = [](sqlite3_value* value) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        // The text is read before its byte count, the order SQLite documents so that the count
        // describes the UTF-8 form just produced.
        return bytes == nullptr ? std::string_view()
                                : std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    };
    // SQLite gets 1 or 0, which the search SQL uses as a truth value.
    sqlite3_result_int(context, HoldsText(view(values[0]), view(values[1])) ? 1 : 0);
}

// CPU time of the calling thread only, so the two readings must be taken on the same thread.
std::int64_t ThreadCpuNanos()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Example: 2 s and 5 ns gives 2,000,000,005.
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// How long a record call held its caller: wall time, which a busy machine's scheduler stretches, and the caller's
// CPU time, which it does not.
struct CallerClock {
    // Both clocks start when a CallerClock is constructed, so a record call declares one first and
    // passes it to noteCaller at its end.
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::int64_t cpu = ThreadCpuNanos();
};

// Wall-clock time is used rather than the steady clock because these values are stored and shown
// as dates.
UnixMillis NowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string LocalMinute(UnixMillis time)
{
    // Integer division drops the milliseconds, so 1,700,000,059,999 ms becomes the second
    // 1,700,000,059.
    const std::time_t seconds = static_cast<std::time_t>(time / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// Builds the path only; Open creates the folders when they are missing.
std::string DefaultLibraryPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // The base directory specification ignores a relative value.
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/quenlix/library.sqlite3";
    }
    const char* home = std::getenv("HOME");
    // With HOME unset as well, the result is "/.local/share/quenlix/library.sqlite3" under the
    // root folder.
    return std::string(home != nullptr ? home : "") + "/.local/share/quenlix/library.sqlite3";
}

std::string EnglishText(LibraryProblem problem)
{
    switch (problem) {
    case LibraryProblem::Unopenable:
        return "the film library cannot be opened";
    case LibraryProblem::Newer:
        return "the film library was written by a newer Quenlix and is left unused";
    case LibraryProblem::Busy:
        return "the film library was busy too long; a record was not written";
    case LibraryProblem::WriteFailed:
        return "a record could not be written to the film library";
    }
    // Reached only for a value outside the four named problems.
    return "the film library failed";
}

// The same four messages as EnglishText, in Chinese.
std::string ChineseText(LibraryProblem problem)
{
    switch (problem) {
    case LibraryProblem::Unopenable:
        return "无法打开影片库";
    case LibraryProblem::Newer:
        return "影片库来自更新版本的 Quenlix，未使用";
    case LibraryProblem::Busy:
        return "影片库被占用太久，一项记录未能写入";
    case LibraryProblem::WriteFailed:
        return "影片库写入失败";
    }
    return "影片库出错";
}

// Chooses the strongest mark that applies. With both sentAt and copiedAt set, the film is Sent
// with the send time. With neither set and firstSeen 500 against newSince 400, it is New with time
// 500.
FilmMark FilmRecord::mark(std::optional<UnixMillis> newSince) const
{
    if (sentAt) {
        return {MarkKind::Sent, *sentAt};
    }
    if (copiedAt) {
        return {MarkKind::Copied, *copiedAt};
    }
    // A film first seen exactly at newSince counts as new. Without newSince, no film is New.
    if (newSince && firstSeen >= *newSince) {
        return {MarkKind::New, firstSeen};
    }
    return {};
}

// The writer thread's connection and its statements, prepared once.
struct FilmLibrary::Writer {
    // Members are built in their declared order, connection first, because index and every
    // statement use *connection.
    Writer(std::unique_ptr<Connection> opened, std::size_t indexBatch)
        : connection(std::move(opened)),
          index(*connection, indexBatch),
          findFilm(connection->prepare("SELECT id, title, intro FROM films WHERE link = ?")),
          insertFilm(connection->prepare("INSERT INTO films(link, title, date, intro, category, keyword, first_seen, "
                                         "last_seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)")),
          updateFilm(connection->prepare(
              "UPDATE films SET title = ?2, date = ?3, intro = ?4, category = coalesce(?5, category), "
              "keyword = coalesce(?6, keyword), last_seen = max(last_seen, ?7) WHERE id = ?1")),
          insertCopy(connection->prepare("INSERT INTO copies(link, time, addresses) VALUES(?, ?, ?)")),
          insertSend(connection->prepare("INSERT INTO sends(link, time, addresses, gids) VALUES(?, ?, ?, ?)"))
    {
    }

    // Used only on the writer thread, so its statements need no lock of their own.
    std::unique_ptr<Connection> connection;
    // Built with indexBatch, the batch size that Open passes down.
    FilmIndex index;
    Statement findFilm;
    Statement insertFilm;
    Statement updateFilm;
    Statement insertCopy;
    Statement insertSend;
};

// Makes at most two attempts. A damaged file on the first attempt is set aside and the loop starts
// a fresh file. A damaged file on the second attempt, a newer schema or any other failure ends in
// a LibraryOpening with a null library and a problem.
LibraryOpening FilmLibrary::Open(const std::string& path, std::size_t indexBatch)
{
    LibraryOpening opening;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            CreateFile(path);
            // The lock is taken before any connection opens, so alone() reflects only other
            // programs.
            auto lock = std::make_unique<UseLock>(path);
            std::unique_ptr<Connection> writer;
            try {
                // Only the writer connection may run the full check; the reader opened afterwards
                // relies on it.
                writer = OpenConnection(path, NeedsFullCheck(path, *lock));
                UpgradeSchema(*writer);
            } catch (const SqliteError& error) {
                // Any other SqliteError is rethrown and reaches the std::exception handler as
                // Unopenable; the file is then not moved.
                if (!error.damaged()) {
                    throw;
                }
                // Turning the error into Damaged sends it to the handler that sets the file aside.
                throw Damaged(error.what());
            }
            // A second connection for reads, so searches on callers' threads never wait on the
            // writer's statements.
            auto reader = OpenConnection(path, false);
            // Any write attempted through the reader fails, so every change goes through the
            // writer thread.
            reader->exec("PRAGMA query_only = 1");
            // Registered on the reader only, where search runs. DIRECTONLY keeps holds_text out of
            // triggers and views stored in the file.
            if (sqlite3_create_function_v2(reader->handle(), "holds_text", 2,
                                           SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                           HoldsTextFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
                throw std::runtime_error(sqlite3_errmsg(reader->handle()));
            }
            // FilmLibrary's constructor is private, so make_unique cannot be used here.
            opening.library.reset(new FilmLibrary(path, std::move(writer), std::move(reader), indexBatch));
            // The lock moves into the library and is released in its destructor only after both
            // connections close.
            opening.library->useLock_ = std::move(lock);
            return opening;
        } catch (const Damaged& damaged) {
            // Damaged derives from runtime_error, so this handler must stay ahead of the
            // std::exception one.
            if (attempt > 0) {
                opening.problem = LibraryProblem::Unopenable;
                opening.detail = damaged.what();
                return opening;
            }
            try {
                // The path is now free, so the next attempt creates an empty file in its place.
                opening.movedAsideTo = MoveAside(path);
            } catch (const fs::filesystem_error& error) {
                opening.problem = LibraryProblem::Unopenable;
                opening.detail = error.what();
                return opening;
            }
        } catch (const NewerSchema& newer) {
            // The file is left untouched for the newer program that wrote it.
            opening.problem = LibraryProblem::Newer;
            opening.detail = newer.what();
            return opening;
        } catch (const std::exception& error) {
            opening.problem = LibraryProblem::Unopenable;
            opening.detail = error.what();
            return opening;
        }
    }
    return opening;
}

// thread_ is the last member declared, so the writer thread starts only after writer_, reader_ and
// the queue members are built.
FilmLibrary::FilmLibrary(std::string path, std::unique_ptr<Connection> writer, std::unique_ptr<Connection> reader,
                         std::size_t indexBatch)
    : path_(std::move(path)),
      writer_(std::make_unique<Writer>(std::move(writer), indexBatch)),
      reader_(std::move(reader)),
      thread_([this](std::stop_token stop) { writerLoop(stop); })
{
}

FilmLibrary::~FilmLibrary()
{
    // The stop request alone does not wake a thread blocked on queueChanged_, hence the notify.
    thread_.request_stop();
    queueChanged_.notify_all();
    // The loop returns only once the queue is empty, so every task queued before destruction is
    // written or given up first.
    thread_.join();
    // The connections close (the last one folding the log into the file) before the use lock goes.
    writer_.reset();
    reader_.reset();
    useLock_.reset();
}

// Safe to call from any thread. queued_ rises under the same mutex as done_, which is what flush
// compares against.
void FilmLibrary::enqueue(Task task)
{
    {
        const std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(task));
        ++queued_;
    }
    // notify_all wakes both the writer thread and any callers waiting in flush, since all of them
    // wait on queueChanged_.
    queueChanged_.notify_all();
}

// Runs on thread_ alone, one task at a time in queue order. The mutex is held only while taking a
// task and while recording its outcome, never during the write itself.
void FilmLibrary::writerLoop(std::stop_token stop)
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(queueMutex_);
            // Wakes for a new task or for a stop request. After a stop request it keeps taking
            // tasks until the queue is empty.
            queueChanged_.wait(lock, [&] { return !queue_.empty() || stop.stop_requested(); });
            // The queue is written out before the thread ends.
            if (queue_.empty()) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Measured on this thread, so writerCpuNanos covers the task and its retries.
        const std::int64_t cpuBefore = ThreadCpuNanos();
        std::optional<LibraryProblem> problem;
        // On busy the whole task runs again from its start, up to kBusyAttempts runs.
        for (int attempt = 1;; ++attempt) {
            try {
                task(*writer_);
                problem.reset();
                break;
            } catch (const SqliteError& error) {
                // A non-busy SQLite error is not retried: the write is given up as WriteFailed.
                problem = error.busy() ? LibraryProblem::Busy : LibraryProblem::WriteFailed;
                // On the sixth busy failure problem stays Busy and the task is dropped.
                if (!error.busy() || attempt == kBusyAttempts) {
                    break;
                }
            } catch (const std::exception&) {
                problem = LibraryProblem::WriteFailed;
                break;
            }
        }
        {
            const std::lock_guard lock(queueMutex_);
            // Only the latest problem is kept; takeWriteProblem reports one, not a list.
            if (problem) {
                writeProblem_ = problem;
            }
            // Given-up tasks count as well: writes and done_ count finished attempts, not
            // successful writes.
            ++load_.writes;
            load_.writerCpuNanos += ThreadCpuNanos() - cpuBefore;
            // flush compares this count with queued_; tasks finish in queue order, so done_
            // reaching a ticket means every earlier task is over.
            ++done_;
        }
        // Wakes callers blocked in flush.
        queueChanged_.notify_all();
    }
}

// Filters and trims on the caller's thread, then queues one task that writes every kept row in a
// single transaction.
void FilmLibrary::recordListing(const ListingSource& source, const std::vector<ListingRow>& rows, UnixMillis when)
{
    // Starts timing the caller's side of the call: filtering, copying and queueing.
    const CallerClock clock;
    struct Film {
        std::string link;
        std::string title;
        std::string date;
        std::string intro;
    };
    std::vector<Film> films;
    for (const ListingRow& row : rows) {
        // The cap counts kept rows only. With 1,200 rows of which 50 lack an address, the first
        // 1,050 rows give the 1,000 films.
        if (films.size() == kMaxRowsPerListing) {
            break;
        }
        // The address is the key: a row without one cannot be found again, and a longer one is no real page.
        if (!row.link || row.link->empty() || row.link->size() > kMaxLinkBytes) {
            continue;
        }
        // Title, date and intro are each cut to at most kMaxTextBytes; the link is already within
        // kMaxLinkBytes.
        films.push_back({*row.link, CutToBytes(row.title, kMaxTextBytes), CutToBytes(row.date, kMaxTextBytes),
                         CutToBytes(row.intro, kMaxTextBytes)});
    }
    // Exactly one of these is set, chosen by source.kind. The other is bound as NULL, which
    // updateFilm's coalesce turns into keeping the stored value.
    std::optional<std::string> category;
    std::optional<std::string> keyword;
    (source.kind == ListingSource::Kind::Category ? category : keyword) = CutToBytes(source.name, kMaxTextBytes);
    // A listing with no usable row queues nothing, though the caller's time is still noted.
    if (!films.empty()) {
        // Everything the task needs is moved or copied into it, so the caller's rows may go away
        // at once.
        enqueue([films = std::move(films), category = std::move(category), keyword = std::move(keyword),
                 when](Writer& writer) {
            Connection& connection = *writer.connection;
            // If the task throws before commit and is then retried, it starts over with a new
            // transaction.
            WriteTransaction transaction(connection);
            for (const Film& film : films) {
                writer.findFilm.bind(1, film.link);
                // findFilm must be reset on both paths before its next bind; an unreset statement
                // still holds its last row.
                if (!writer.findFilm.step()) {
                    // A film never seen before: first_seen and last_seen both take when.
                    writer.findFilm.reset();
                    Statement& insert = writer.insertFilm;
                    insert.bind(1, film.link).bind(2, film.title).bind(3, film.date).bind(4, film.intro);
                    category ? insert.bind(5, *category) : insert.bindNull(5);
                    keyword ? insert.bind(6, *keyword) : insert.bindNull(6);
                    insert.bind(7, when).run();
                    // The new film is only noted as waiting; it enters the search index with a
                    // later batch.
                    writer.index.addLater(connection.lastInsertRowid());
                    continue;
                }
                const std::int64_t id = writer.findFilm.integer(0);
                const std::string oldTitle = writer.findFilm.text(1);
                const std::string oldIntro = writer.findFilm.text(2);
                writer.findFilm.reset();
                // A waiting film goes into the index with the text it has then.
                if ((oldTitle != film.title || oldIntro != film.intro) && !writer.index.waiting(id)) {
                    // The old details text is needed to remove the film's previous entry from
                    // film_keys; the same text goes into the new entry.
                    const std::string details = DetailsText(connection, id);
                    writer.index.remove(id, oldTitle, oldIntro, details);
                    writer.index.add(id, film.title, film.intro, details);
                }
                // The update runs even when nothing changed, so last_seen and the category or
                // keyword are refreshed.
                Statement& update = writer.updateFilm;
                update.bind(1, id).bind(2, film.title).bind(3, film.date).bind(4, film.intro);
                category ? update.bind(5, *category) : update.bindNull(5);
                keyword ? update.bind(6, *keyword) : update.bindNull(6);
                update.bind(7, when).run();
            }
            // The batch is indexed only after the rows are committed, so a failed indexing step
            // cannot undo the listing.
            transaction.commit();
            // Example: with indexBatch 1000, the first listing that brings the waiting count up to
            // the batch size moves all waiting films into the index in one transaction of its own.
            if (writer.index.enoughWaiting()) {
                WriteTransaction indexing(connection);
                writer.index.addWaiting();
                indexing.commit();
            }
        });
    }
    // Records only the caller's own time; the write itself is counted by writerLoop.
    noteCaller(clock);
}

// A copy is a send without gids: the empty gids make recordSend write to copies.
void FilmLibrary::recordCopy(const std::string& link, std::vector<std::string> addresses, UnixMillis when)
{
    recordSend(link, std::move(addresses), {}, when);
}

void FilmLibrary::recordSend(const std::string& link, std::vector<std::string> addresses, std::vector<std::string> gids,
                             UnixMillis when)
{
    const CallerClock clock;
    // An empty or overlong link is dropped without queueing and without noting the caller's time.
    if (link.empty() || link.size() > kMaxLinkBytes) {
        return;
    }
    // Keeps at most the first kMaxAddresses entries of each list.
    addresses.resize(std::min(addresses.size(), kMaxAddresses));
    gids.resize(std::min(gids.size(), kMaxAddresses));
    // Which table is used depends only on whether gids is empty, so a send given no gids is stored
    // as a copy.
    const bool send = !gids.empty();
    // Both lists are turned into JSON text on the caller's thread; the task captures only strings.
    enqueue([link, addresses = JsonList(addresses), gids = JsonList(gids), send, when](Writer& writer) {
        WriteTransaction transaction(*writer.connection);
        if (send) {
            writer.insertSend.bind(1, link).bind(2, when).bind(3, addresses).bind(4, gids).run();
        } else {
            writer.insertCopy.bind(1, link).bind(2, when).bind(3, addresses).run();
        }
        transaction.commit();
    });
    noteCaller(clock);
}

// Replaces a film's detail fields and keeps its film_keys entry in step. Fields beyond
// kMaxAddresses are dropped, and each label and value is cut to kMaxTextBytes.
void FilmLibrary::recordDetails(const std::string& link, std::vector<std::pair<std::string, std::string>> fields)
{
    // resize keeps the first fields, so the page order is preserved.
    if (fields.size() > kMaxAddresses) {
        fields.resize(kMaxAddresses);
    }
    // Trimmed in place on the caller's thread before the fields move into the task.
    for (auto& [label, value] : fields) {
        label = CutToBytes(label, kMaxTextBytes);
        value = CutToBytes(value, kMaxTextBytes);
    }
    // The link is copied into the task; the fields are moved.
    enqueue([link, fields = std::move(fields)](Writer& writer) {
        Connection& connection = *writer.connection;
        WriteTransaction transaction(connection);
        writer.findFilm.bind(1, link);
        // Nothing is written for an unknown link, and no problem is reported.
        if (!writer.findFilm.step()) {
            // Details belong to a film of a listing; an address never listed has no row to hang them on.
            writer.findFilm.reset();
            return;
        }
        const std::int64_t id = writer.findFilm.integer(0);
        const std::string title = writer.findFilm.text(1);
        const std::string intro = writer.findFilm.text(2);
        writer.findFilm.reset();
        // A film still waiting has no film_keys entry yet; it will be indexed later with whatever
        // details it then has.
        const bool waiting = writer.index.waiting(id);
        if (!waiting) {
            // Must run before the old rows are deleted, because DetailsText reads them to rebuild
            // the entry being removed.
            writer.index.remove(id, title, intro, DetailsText(connection, id));
        }
        // Deleting all rows, then inserting the new ones, replaces the set even when the new set
        // is shorter or empty.
        connection.prepare("DELETE FROM film_details WHERE film_id = ?").bind(1, id).run();
        Statement insert = connection.prepare("INSERT INTO film_details(film_id, position, label, value) "
                                              "VALUES(?, ?, ?, ?)");
        // Positions 0, 1, 2 … record page order; exportAll reads the fields back ordered by
        // position.
        std::int64_t position = 0;
        for (const auto& [label, value] : fields) {
            insert.bind(1, id).bind(2, position++).bind(3, label).bind(4, value).run();
        }
        if (!waiting) {
            // Reads the rows just inserted, so the index entry carries the new details text.
            writer.index.add(id, title, intro, DetailsText(connection, id));
        }
        transaction.commit();
    });
}

// Blocks the caller until every task queued before the call has finished or been given up; tasks
// queued later do not delay it.
void FilmLibrary::flush()
{
    std::unique_lock lock(queueMutex_);
    // Example: with queued_ 7 and done_ 4, the call waits until three more tasks finish.
    const std::uint64_t ticket = queued_;
    // Woken by writerLoop after each task; the predicate guards against spurious wake-ups.
    queueChanged_.wait(lock, [&] { return done_ >= ticket; });
}

// Runs as an ordinary queued task and waits for it, so earlier queued writes land first and are
// then cleared with the rest.
void FilmLibrary::clear()
{
    // Lives on the caller's stack; the task writes to it by reference, which stays valid because
    // flush waits for that task.
    std::optional<SqliteError> failure;
    // The task catches its own SqliteError, so a failed clear sets no write problem and is not
    // retried as busy.
    enqueue([&failure](Writer& writer) {
        Connection& connection = *writer.connection;
        try {
            // Cleared means gone from the disk too, not just unlinked pages.
            connection.exec("PRAGMA secure_delete = ON");
            {
                WriteTransaction transaction(connection);
                // The special 'delete-all' insert into film_keys empties the full-text index along
                // with the tables.
                connection.exec("DELETE FROM unindexed; DELETE FROM films; DELETE FROM copies; DELETE FROM sends; "
                                "DELETE FROM film_details; INSERT INTO film_keys(film_keys) VALUES('delete-all');");
                transaction.commit();
                // Runs after the commit, so the in-memory waiting list matches the emptied
                // unindexed table.
                writer.index.forgetWaiting();
            }
            // Later writes do not pay for overwriting freed pages.
            connection.exec("PRAGMA secure_delete = OFF");
        } catch (const SqliteError& error) {
            // The error is copied so it can be rethrown on the caller's thread.
            failure = error;
            return;
        }
        // Shrinking the file and emptying the log need a moment with no reader; another program's reader
        // leaves them for later, and the records are gone either way.
        try {
            // VACUUM rebuilds the file without the freed pages; TRUNCATE then empties the log.
            // Either may fail while a reader is open, which is ignored.
            connection.exec("VACUUM");
            connection.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const SqliteError&) {
        }
    });
    // Waits for this task and every earlier one.
    flush();
    if (failure) {
        // Rethrows the SQLite error from the writer thread on the caller's thread.
        throw *failure;
    }
}

// Taking the problem also clears it, so each problem is reported at most once.
std::optional<LibraryProblem> FilmLibrary::takeWriteProblem()
{
    const std::lock_guard lock(queueMutex_);
    // Reading and clearing happen in one step under queueMutex_, so a problem the writer stores
    // meanwhile is not lost.
    return std::exchange(writeProblem_, std::nullopt);
}

// Keeps the longest wall and CPU times any record call has spent on its caller's thread; shorter
// calls change nothing.
void FilmLibrary::noteCaller(const CallerClock& clock)
{
    const std::int64_t wall =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - clock.wall).count();
    // Only meaningful because clock was started on this same thread.
    const std::int64_t cpu = ThreadCpuNanos() - clock.cpu;
    const std::lock_guard lock(queueMutex_);
    // Guarded by queueMutex_, the same lock under which writerLoop updates the rest of load_.
    load_.longestCallerNanos = std::max(load_.longestCallerNanos, wall);
    load_.longestCallerCpuNanos = std::max(load_.longestCallerCpuNanos, cpu);
}

// Returns a copy taken under the lock, so all four numbers come from the same moment.
FilmLibrary::Load FilmLibrary::load() const
{
    const std::lock_guard lock(queueMutex_);
    return load_;
}

// An empty text lists films newest first. Otherwise the films are read through film_keys and from
// the unindexed table, merged by id and cut to query.limit; query.before pages onward.
std::vector<FilmRecord> FilmLibrary::search(const SearchQuery& query) const
{
    // Counted as SplitCharacters splits the text; one and two characters use the index alone,
    // while three or more also check the text itself.
    const std::size_t characters = SplitCharacters(query.text).size();
    // A NUL would end the query text early inside SQLite; no film text holds one.
    if (query.text.find('\0') != std::string::npos || query.text.size() > kMaxSearchBytes) {
        return {};
    }
    std::string filter;
    // Only fixed SQL text is appended; the search text reaches SQLite only through bound
    // parameters.
    if (query.filter == SentFilter::Sent) {
        filter = " AND EXISTS(SELECT 1 FROM sends s WHERE s.link = f.link)";
    } else if (query.filter == SentFilter::NotSent) {
        filter = " AND NOT EXISTS(SELECT 1 FROM sends s WHERE s.link = f.link)";
    }
    // ?4 is the folded search text, tested against the title, the intro and the details text.
    const std::string containsText = std::string(" AND (holds_text(f.title, ?4) OR holds_text(f.intro, ?4) OR "
                                                 "holds_text(") +
                                     kDetailsTextSql + ", ?4))";
    // One reader connection serves every calling thread, so each read holds readMutex_ for its
    // whole run.
    const std::lock_guard lock(readMutex_);
    // One read transaction: a batch of waiting films going into the index between the two reads would otherwise
    // be missed by both, or found by both.
    reader_->exec("BEGIN");
    // Stays empty when either read throws.
    std::vector<FilmRecord> films;
    try {
        if (characters == 0) {
            // The main id order gives newest first; with before set to 120, the page starts at id
            // 119.
            films = ReadFilms(*reader_,
                              std::string("SELECT ") + kFilmColumns + " FROM films f WHERE f.id < ?2" + filter +
                                  " ORDER BY f.id DESC LIMIT ?3",
                              query, SearchBy::Nothing);
        } else {
            // The films in the index, then those waiting outside it, read by their text. Three characters and
            // more: the films holding every pair of the text, checked for the text itself.
            std::vector<FilmRecord> indexed = ReadFilms(
                *reader_,
                std::string("SELECT ") + kFilmColumns +
                    " FROM film_keys k JOIN films f ON f.id = k.rowid WHERE film_keys MATCH ?1 AND k.rowid < ?2" +
                    (characters > 2 ? containsText : "") + filter + " ORDER BY k.rowid DESC LIMIT ?3",
                query, characters > 2 ? SearchBy::KeysAndText : SearchBy::Keys);
            // Waiting films have no film_keys entry, so they are always checked against their
            // text, whatever the text's length.
            std::vector<FilmRecord> waiting =
                ReadFilms(*reader_,
                          std::string("SELECT ") + kFilmColumns +
                              " FROM unindexed u JOIN films f ON f.id = u.film_id WHERE u.film_id < ?2" + containsText +
                              filter + " ORDER BY u.film_id DESC LIMIT ?3",
                          query, SearchBy::Text);
            // Sized first because std::merge writes through films.begin() without growing the
            // vector.
            films.resize(indexed.size() + waiting.size());
            // Both lists are already sorted by descending id, so the merge keeps that order. A
            // film appears in only one of them, since it is either waiting or indexed.
            std::merge(std::make_move_iterator(indexed.begin()), std::make_move_iterator(indexed.end()),
                       std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()), films.begin(),
                       [](const FilmRecord& a, const FilmRecord& b) { return a.id > b.id; });
            // Example: limit 50 with 50 indexed and 12 waiting films gives 62, cut to the 50
            // newest.
            if (films.size() > query.limit) {
                films.resize(query.limit);
            }
        }
    } catch (...) {
        // Ends the read transaction before rethrowing, so the connection does not stay inside one
        // and make the next BEGIN fail.
        reader_->exec("COMMIT");
        throw;
    }
    reader_->exec("COMMIT");
    return films;
}

// The caller must hold readMutex_. table is pasted into the SQL, so it has to be a fixed table
// name, as "sends" is.
std::optional<UnixMillis> FilmLibrary::lastHandOff(const char* table, const std::string& link) const
{
    Statement statement = reader_->prepare(std::string("SELECT max(time) FROM ") + table + " WHERE link = ?");
    statement.bind(1, link);
    // An aggregate without GROUP BY always returns one row, NULL when the link was never handed
    // off.
    statement.step();
    return OptionalTime(statement, 0);
}

// Returns one mark for each link, in the order given; a link listed twice gets two marks.
std::vector<FilmMark> FilmLibrary::marksFor(const std::vector<std::string>& links, UnixMillis newSince) const
{
    // Held across the whole loop, since the one statement is reused for every link.
    const std::lock_guard lock(readMutex_);
    // ?1 appears three times but is bound once for each link.
    Statement statement = reader_->prepare(
        "SELECT (SELECT first_seen FROM films WHERE link = ?1), (SELECT max(time) FROM copies WHERE link = ?1), "
        "(SELECT max(time) FROM sends WHERE link = ?1)");
    std::vector<FilmMark> marks;
    marks.reserve(links.size());
    for (const std::string& link : links) {
        statement.bind(1, link);
        statement.step();
        FilmRecord film;
        // A film not yet written (its listing may still be queued) is new all the same.
        film.firstSeen = statement.isNull(0) ? newSince : statement.integer(0);
        film.copiedAt = OptionalTime(statement, 1);
        film.sentAt = OptionalTime(statement, 2);
        // Resetting lets the statement be bound and stepped again for the next link.
        statement.reset();
        // Example: an unknown link gets firstSeen equal to newSince, and so a New mark with time
        // newSince.
        marks.push_back(film.mark(newSince));
    }
    return marks;
}

// Takes the reader lock that lastHandOff requires.
std::optional<UnixMillis> FilmLibrary::sentAt(const std::string& link) const
{
    const std::lock_guard lock(readMutex_);
    return lastHandOff("sends", link);
}

// The four counts come from one statement. The byte total is read from the disk afterwards,
// outside the lock.
LibraryStats FilmLibrary::stats() const
{
    LibraryStats stats;
    {
        const std::lock_guard lock(readMutex_);
        // sentFilms counts distinct links, while sends counts every send, so one film sent three
        // times adds 1 and 3.
        Statement statement =
            reader_->prepare("SELECT (SELECT count(*) FROM films), (SELECT count(DISTINCT link) FROM sends), "
                             "(SELECT count(*) FROM copies), (SELECT count(*) FROM sends)");
        statement.step();
        stats.films = statement.integer(0);
        stats.sentFilms = statement.integer(1);
        stats.copies = statement.integer(2);
        stats.sends = statement.integer(3);
    }
    // The -shm file is not counted.
    for (const std::string& file : {path_, path_ + "-wal"}) {
        std::error_code missing;
        const auto size = fs::file_size(file, missing);
        // A file that cannot be sized, such as a -wal that is absent after a checkpoint, adds 0.
        stats.bytes += missing ? 0 : static_cast<std::int64_t>(size);
    }
    return stats;
}

// Calls film for each film in id order with its details, then copy for each copy and send for each
// send, each in id order.
void FilmLibrary::exportAll(const std::function<void(const FilmRecord&)>& film,
                            const std::function<void(const HandOffRecord&)>& copy,
                            const std::function<void(const HandOffRecord&)>& send) const
{
    // The callbacks run while readMutex_ is held, so a callback that calls this library's reads
    // would block on that mutex.
    const std::lock_guard lock(readMutex_);
    // One read transaction: the three lists agree even while another program writes.
    reader_->exec("BEGIN");
    try {
        // In ascending id order, the oldest film first.
        Statement films = reader_->prepare(std::string("SELECT ") + kFilmColumns + " FROM films f ORDER BY f.id");
        Statement details =
            reader_->prepare("SELECT label, value FROM film_details WHERE film_id = ? ORDER BY position");
        // details is prepared once and rebound for each film.
        while (films.step()) {
            FilmRecord record = ReadFilm(films);
            details.bind(1, record.id);
            while (details.step()) {
                record.details.emplace_back(details.text(0), details.text(1));
            }
            // Without the reset, the next bind would fail on a statement that has already been
            // stepped.
            details.reset();
            film(record);
        }
        // Copies are passed before sends.
        for (const bool sends : {false, true}) {
            // Copies have no gids column; '[]' makes their gids parse to an empty list.
            Statement handOffs = reader_->prepare(sends ? "SELECT link, time, addresses, gids FROM sends ORDER BY id"
                                                        : "SELECT link, time, addresses, '[]' FROM copies ORDER BY id");
            while (handOffs.step()) {
                // Addresses or gids stored as unreadable JSON come back as empty lists rather than
                // stopping the export.
                const HandOffRecord record{handOffs.text(0), handOffs.integer(1), ParseList(handOffs.text(2)),
                                           ParseList(handOffs.text(3))};
                (sends ? send : copy)(record);
            }
        }
    } catch (...) {
        reader_->exec("COMMIT");
        throw;
    }
    reader_->exec("COMMIT");
}

}  // namespace quenlix::library
