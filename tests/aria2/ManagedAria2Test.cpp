// Quenlix's own aria2c, as a real process: started privately, started again when killed, its unfinished
// downloads continued after a restart, and clear failures when it is missing or keeps dying.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "aria2/Aria2Downloads.h"
#include "aria2/ManagedAria2.h"
#include "jobs/FailureReason.h"
#include "tests/support/DownloadServers.h"

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads the whole file as raw bytes, so the NUL separators in a /proc cmdline file are kept rather
// than ending the text early.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Managed : public ::testing::Test {
protected:
    // Every call builds the same options, so two ManagedAria2 objects made in one test share a
    // data folder and a download folder. That sharing is what lets the restart test find the first
    // instance's session. The 20 ms firstRestartWait keeps the kill and dying tests quick.
    ManagedAria2Options options() const
    {
        ManagedAria2Options options;
        options.dataFolder = data_.path() / "quenlix";
        options.downloadDir = downloads_.path();
        options.firstRestartWait = 20ms;
        return options;
    }
    // Each call opens a new records object over the same JSON file in the shared data folder. A
    // second ManagedAria2 made after the first is destroyed therefore reads what the first one
    // wrote.
    std::shared_ptr<DownloadRecords> records() const
    {
        return std::make_shared<JsonDownloadRecords>(data_.path() / "quenlix" / "downloads.json");
    }

    TemporaryFolder data_;
    TemporaryFolder downloads_;
};

TEST_F(Managed, StartsWithAPrivateSecretAndSurvivesItsKill)
{
    ManagedAria2 aria2(options(), records());
    const Aria2Endpoint endpoint = aria2.endpoint({});
    EXPECT_THAT(endpoint.rpc, ::testing::StartsWith("http://127.0.0.1:"));
    EXPECT_GE(endpoint.secret.size(), 32u);
    EXPECT_FALSE(Aria2GetVersion(endpoint).text.empty());

    // The first pid is kept so the loop below can tell when a different process has taken its
    // place.
    const pid_t first = aria2.pid();
    // /proc/<pid>/cmdline holds the process's arguments. The whole secret must not appear among
    // them, since any local user can read that file.
    EXPECT_THAT(ReadFile("/proc/" + std::to_string(first) + "/cmdline"), Not(HasSubstr(endpoint.secret)))
        << "the secret is on its command line";
    struct stat info {};
    // The config file in the data folder is where the secret is expected to live instead. Its mode
    // must be exactly 0600, owner read and write only.
    ASSERT_EQ(::stat((options().dataFolder / "aria2.conf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // SIGKILL gives the process no chance to end cleanly, so only the endpoint call can notice
    // that it is gone.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // The next call that finds it gone starts another; until the kill lands, the old one is still "running".
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    Aria2Endpoint again = aria2.endpoint({});
    // Loops on endpoint({}) until it reports a new pid, failing once the 10 second deadline
    // passes.
    while (aria2.pid() == first) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(20ms);
        again = aria2.endpoint({});
    }
    EXPECT_FALSE(Aria2GetVersion(again).text.empty());
}

TEST_F(Managed, AnUnfinishedDownloadContinuesAfterARestart)
{
    FtpServer ftp(64 * 1024);
    const std::string address = ftp.root() + "/31003/long.mkv";
    const std::string bytes(640 * 1024, 'L');
    ftp.serve(address, bytes);
    std::string gid;
    {
        ManagedAria2 aria2(options(), records());
        const std::vector<SentAddress> sent = Aria2SendNew(aria2.endpoint({}), {address});
        ASSERT_EQ(sent.size(), 1u);
        gid = sent[0].gid;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            const std::vector<Aria2Download> listed = Aria2ListDownloads(aria2.endpoint({}));
            // Stops as soon as some bytes have arrived but not all of them. At 64 KiB a second,
            // the 640 KiB file needs about ten seconds, which leaves ample room to end the
            // instance part-way.
            if (!listed.empty() && listed[0].completed > 0) {
                ASSERT_LT(listed[0].completed, bytes.size()) << "finished before the restart";
                break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(50ms);
        }
    }  // Quenlix ends: the session is saved and aria2c stopped

    // Same options and same records file, so this instance starts from the session the first one
    // saved.
    ManagedAria2 next(options(), records());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        const std::vector<Aria2Download> listed = Aria2ListDownloads(next.endpoint({}));
        // Every poll must list exactly the one download, under the GID it had before the restart.
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].gid, gid) << "the same download, so its record still finds it";
        if (listed[0].state == DownloadState::Complete) {
            break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(ReadFile(downloads_.path() / "long.mkv"), bytes);
}

TEST_F(Managed, NoAria2cOrOneThatKeepsDyingIsAClearFailure)
{
    // PATH is saved so that it can be restored before the second half of the test.
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    TemporaryFolder empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    try {
        // The temporary is built and asked for its endpoint in one expression. The failure is
        // expected to be thrown by that call.
        ManagedAria2(options(), records()).endpoint({});
        ADD_FAILURE() << "started without aria2c";
    } catch (const Aria2Error& error) {
        EXPECT_EQ(error.kind(), FailureKind::Aria2NotInstalled);
        EXPECT_THAT(*FailureReason(error), HasSubstr("请安装 aria2 软件包"));
    }
    ::setenv("PATH", saved.c_str(), 1);

    ManagedAria2Options dying = options();
    // /bin/false exits with status 1 at once. With maxRestarts at 2 the instance soon stops
    // retrying, and the expected message carries that status 1.
    dying.program = "/bin/false";
    dying.maxRestarts = 2;
    try {
        ManagedAria2(dying, records()).endpoint({});
        ADD_FAILURE() << "a program that ends at once taken as aria2";
    } catch (const Aria2Error& error) {
        EXPECT_EQ(error.kind(), FailureKind::Aria2GaveUp);
        EXPECT_EQ(*FailureReason(error), "aria2 多次意外退出，已不再重启（最后退出状态 1）");
    }
}

}  // namespace
}  // namespace quenlix::test
