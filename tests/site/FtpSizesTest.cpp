#include "site/FtpSizes.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "site/FtpFiles.h"
#include "tests/support/DownloadServers.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/SilentServer.h"

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;

std::map<std::size_t, FtpSize> CheckAll(const std::vector<std::string>& addresses, const FtpSizeLimits& limits = {})
{
    std::map<std::size_t, FtpSize> results;
    CheckFtpSizes(
        addresses, [&](std::size_t index, const FtpSize& size) { EXPECT_TRUE(results.emplace(index, size).second); },
        {}, limits);
    return results;
}

std::string Describe(const FtpSize& size)
{
    return size.bytes ? std::to_string(*size.bytes) : FtpSizeFailureEnglish(size.failure);
}

TEST(CheckFtpSizes, GivesEachAddressItsSizeOrWhyNot)
{
    FtpServer ftp;
    const std::string known = ftp.root() + "/12/海港往事 1080p.mkv";
    ftp.serve(known, std::string(123'457, 'x'));
    ftp.serve(ftp.root() + "/12/empty.mkv", "");
    std::uint16_t closedPort = 0;
    {
        FixtureServer closed;
        closedPort = closed.port();
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {known, "123457"},
        {ftp.root() + "/12/empty.mkv", "0"},
        {ftp.root() + "/12/missing.mkv", "file not found"},
        {ftp.root() + "/no-such-folder/film.mkv", "file not found"},
        {"ftp://127.0.0.1:" + std::to_string(closedPort) + "/film.mkv", "connection refused"},
        {ftp.root() + "/a\r\nDELE b", "bad address"},
        {"http://127.0.0.1/film.mkv", "bad address"},
    };
    std::vector<std::string> addresses;
    for (const auto& [address, expected] : cases) {
        addresses.push_back(address);
    }
    const std::map<std::size_t, FtpSize> results = CheckAll(addresses);
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(Describe(results.at(i)), cases[i].second);
    }
}

TEST(CheckFtpSizes, ASilentServerEndsAtTheLimit)
{
    SilentServer silent;
    const std::map<std::size_t, FtpSize> results =
        CheckAll({silent.root() + "/a.mkv", silent.root() + "/b.mkv"}, {.perAddress = 300ms});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.at(0).failure, FtpSizeFailure::Timeout);
    EXPECT_EQ(results.at(1).failure, FtpSizeFailure::Timeout);
    EXPECT_FALSE(results.at(0).bytes);
}

TEST(CheckFtpSizes, StoppingDropsTheChecksAndClosesTheirConnections)
{
    SilentServer silent;
    std::atomic<int> reports{0};
    std::jthread checking([&](std::stop_token stop) {
        CheckFtpSizes({silent.root() + "/a.mkv", silent.root() + "/b.mkv"},
                      [&](std::size_t, const FtpSize&) { ++reports; }, stop, {.perAddress = 10min});
    });
    const int first = silent.accept(30s);
    const int second = silent.accept(30s);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    checking.request_stop();
    checking.join();  // returns at once rather than at the limit
    EXPECT_TRUE(ClosedByPeer(first, 30s));
    EXPECT_TRUE(ClosedByPeer(second, 30s));
    EXPECT_EQ(reports, 0);
}

TEST(CheckFtpSizes, RunsAtMostTheGivenNumberAtOnce)
{
    SilentServer silent;
    std::mutex mutex;
    std::vector<std::size_t> order;
    std::jthread checking([&](std::stop_token stop) {
        CheckFtpSizes(std::vector<std::string>(3, silent.root() + "/a.mkv"),
                      [&](std::size_t index, const FtpSize&) {
                          std::lock_guard lock(mutex);
                          order.push_back(index);
                      },
                      stop, {.perAddress = 500ms, .atOnce = 1});
    });
    // One at a time: the second connection comes only after the first check has ended.
    ASSERT_GE(silent.accept(30s), 0);
    ASSERT_GE(silent.accept(30s), 0);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(order, std::vector<std::size_t>{0});
    }
    checking.join();
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(DescribeFileSize, ReadsLikeAFileManager)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {24'641'536, "23.5 MB"},
        {1'503'238'553, "1.4 GB"},
        {734'003'200, "700 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(DescribeFileSize(bytes), text) << bytes;
    }
}

TEST(DescribeFtpFile, NamesTheFileAndItsServer)
{
    const struct {
        std::string address;
        std::string name;
        std::string server;
    } cases[] = {
        {"ftp://dl.example:2121/12/海港往事.1080p.mkv", "海港往事.1080p.mkv", "dl.example:2121"},
        {"ftp://dl.example/12/%E6%B5%B7%20a%2Fb.mkv", "海 a/b.mkv", "dl.example"},
        {"ftp://dl.example/12/%FF%FE.mkv", "%FF%FE.mkv", "dl.example"},
        {"ftp://user:secret@dl.example/a.mkv;type=i", "a.mkv", "dl.example"},
        {"ftp://dl.example/folder/", "folder", "dl.example"},
        {"ftp://dl.example", "", "dl.example"},
        {"ftp://dl.example/%4", "%4", "dl.example"},
    };
    for (const auto& [address, name, server] : cases) {
        SCOPED_TRACE(address);
        const FtpFile file = DescribeFtpFile(address);
        EXPECT_EQ(file.address, address);
        EXPECT_EQ(file.name, name);
        EXPECT_EQ(file.server, server);
    }
}

}  // namespace
}  // namespace quenlix::test
