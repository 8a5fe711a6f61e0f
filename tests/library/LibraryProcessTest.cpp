#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/FilmLibrary.h"
#include "library/Sqlite.h"

extern char** environ;

namespace quenlix::library {
namespace {

namespace fs = std::filesystem;

// One run of the writer program, its standard output on a pipe read line by line, its standard error in a file.
class Writer {
public:
    Writer(const fs::path& library, const std::string& name, int count, const fs::path& errFile)
    {
        int pipeFds[2];
        EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> args = {QUENLIX_LIBRARY_WRITER_PATH, library.string(), name, std::to_string(count)};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        out_ = pipeFds[0];
    }
    ~Writer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
        close(out_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Reads until the writer has reported listing k committed (or has ended); the last listing it reported.
    long readUntil(long k)
    {
        while (lastCommitted_ < k) {
            pollfd fd{out_, POLLIN, 0};
            if (poll(&fd, 1, 60'000) <= 0) {
                ADD_FAILURE() << "the writer fell silent";
                break;
            }
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
                lastCommitted_ = std::stol(pending_.substr(pending_.find(' ') + 1, end));
            }
        }
        return lastCommitted_;
    }
    void kill9() { kill(pid_, SIGKILL); }
    // The exit code, or 128 + the signal.
    int wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    long lastCommitted_ = -1;
};

class LibraryProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quenlix-library-process-XXXXXX";
        folder_ = mkdtemp(pattern);
        path_ = folder_ / "library.sqlite3";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::int64_t count(Connection& connection, const std::string& sql, const std::string& value = {})
    {
        Statement statement = connection.prepare(sql);
        if (!value.empty()) {
            statement.bind(1, value);
        }
        EXPECT_TRUE(statement.step());
        return statement.integer(0);
    }

    fs::path folder_;
    fs::path path_;
};

TEST_F(LibraryProcessTest, TwoProgramsWritingAtOnceLoseNothingAndNeverSeeALock)
{
    constexpr int kListings = 150;
    {
        // The file exists before both start, as when the window has it open and quenlix-cli runs.
        auto first = FilmLibrary::Open(path_.string());
        ASSERT_TRUE(first.library);
    }
    Writer a(path_, "a", kListings, folder_ / "a.err");
    Writer b(path_, "b", kListings, folder_ / "b.err");
    // And this process reads and writes meanwhile.
    auto here = FilmLibrary::Open(path_.string());
    ASSERT_TRUE(here.library);
    for (int k = 0; k < 50; ++k) {
        here.library->recordListing({ListingSource::Kind::Search, "测试"},
                                    {{"本进程" + std::to_string(k), "", "", "http://h/here/" + std::to_string(k)}});
        here.library->search({"测试"});
    }
    here.library->flush();
    EXPECT_FALSE(here.library->takeWriteProblem());
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    EXPECT_EQ(a.readUntil(kListings - 1), kListings - 1);
    EXPECT_EQ(b.readUntil(kListings - 1), kListings - 1);

    const LibraryStats stats = here.library->stats();
    EXPECT_EQ(stats.films, 2 * kListings * 25 + 50);
    EXPECT_EQ(stats.sends, 2 * kListings);
    EXPECT_EQ(here.library->search({"测试149/24"}).size(), 2u);
    for (const char* err : {"a.err", "b.err"}) {
        EXPECT_EQ(fs::file_size(folder_ / err), 0u) << err;
    }
}

TEST_F(LibraryProcessTest, KilledWhileWritingEveryCommittedListingIsThereAndTheFileIsSound)
{
    long committed = -1;
    // Killed at a few points; each round goes on from the file the last one left.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Writer writer(path_, "r" + std::to_string(round), 0, folder_ / "err");
        committed = writer.readUntil(20 + 7 * round);
        ASSERT_GE(committed, 0);
        writer.kill9();
        EXPECT_EQ(writer.wait(), 128 + SIGKILL);
        // Lines written just before the kill count too.
        committed = writer.readUntil(LONG_MAX);

        LibraryOpening opening = FilmLibrary::Open(path_.string());
        ASSERT_TRUE(opening.library) << opening.detail;
        EXPECT_FALSE(opening.movedAsideTo);
        opening.library.reset();

        Connection check(path_.string(), false);
        Statement integrity = check.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(integrity.step());
        EXPECT_EQ(integrity.text(0), "ok");
        const std::string prefix = "http://h/r" + std::to_string(round) + "/";
        for (long k = 0; k <= committed; ++k) {
            EXPECT_EQ(count(check, "SELECT count(*) FROM films WHERE link GLOB ?", prefix + std::to_string(k) + "/*"),
                      25)
                << "listing " << k;
        }
        // Whatever the kill cut short left nothing half-written: a listing is all there or not at all.
        EXPECT_EQ(count(check, "SELECT count(*) FROM films WHERE link GLOB ?", prefix + "*") % 25, 0);
        // The search index's own structure is sound too.
        EXPECT_NO_THROW(check.exec("INSERT INTO film_keys(film_keys) VALUES('integrity-check')"));
    }
}

}  // namespace
}  // namespace quenlix::library
