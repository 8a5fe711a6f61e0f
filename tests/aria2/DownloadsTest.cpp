// Downloads followed to their end with a real aria2c and a real, throttled FTP server: rows that move, honest
// failures, a resend that is skipped, and the actions on rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "aria2/Aria2Downloads.h"
#include "aria2/DownloadList.h"
#include "aria2/DownloadRecords.h"
#include "jobs/DownloadTexts.h"
#include "tests/support/DownloadServers.h"

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSecret = "downloads-Secret";

// Checks condition every few milliseconds until it holds or limit passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Downloads : public ::testing::Test {
protected:
    // A row's state as the window words it, after a fresh listing.
    const DownloadRow* row(const std::string& gid)
    {
        for (const DownloadRow& one : list_.rows()) {
            if (one.gid == gid) {
                return &one;
            }
        }
        return nullptr;
    }
    DownloadList::Update poll()
    {
        DownloadList::Update update =
            list_.apply(Aria2ListDownloads(aria2_.endpoint()), records_.all(), DownloadList::Clock::now());
        ended_.insert(ended_.end(), update.ended.begin(), update.ended.end());
        return update;
    }
    std::vector<std::string> send(const std::vector<std::string>& addresses)
    {
        std::vector<std::string> gids;
        std::vector<DownloadRecord> added;
        for (const SentAddress& one : Aria2SendNew(aria2_.endpoint(), addresses)) {
            EXPECT_FALSE(one.failed) << one.error.text;
            gids.push_back(one.alreadyThere ? std::string() : one.gid);
            if (!one.alreadyThere) {
                added.push_back({one.gid, "深海旅人", one.address});
            }
        }
        records_.add(added);
        // As the window does: a send's downloads are news even when they end before the next look.
        list_.expect(gids);
        return gids;
    }

    FtpServer ftp_{64 * 1024};  // 64 KiB a second: a 256 KiB file takes about four polls
    Aria2Daemon aria2_{kSecret};
    TemporaryFolder data_;
    JsonDownloadRecords records_{data_.path() / "downloads.json"};
    DownloadList list_;
    std::vector<DownloadEnded> ended_;
};

TEST_F(Downloads, ProgressMovesAndEndsCompleteOrFailedWithItsReason)
{
    const std::string big(256 * 1024, 'x');
    const std::string present = ftp_.root() + "/31001/深海旅人.1080p.mkv";
    const std::string missing = ftp_.root() + "/31001/不存在.mkv";
    ftp_.serve(present, big);
    const std::vector<std::string> gids = send({present, missing});
    ASSERT_EQ(gids.size(), 2u);

    bool sawPartWay = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            poll();
            const DownloadRow* one = row(gids[0]);
            sawPartWay = sawPartWay || (one != nullptr && one->permille() > 0 && one->permille() < 1000 &&
                                        one->state == DownloadState::Active);
            return one != nullptr && one->state == DownloadState::Complete;
        },
        60s));
    EXPECT_TRUE(sawPartWay) << "no row part-way through";
    EXPECT_EQ(ReadFile(aria2_.folder() / "深海旅人.1080p.mkv"), big);
    EXPECT_EQ(DownloadStateText(*row(gids[0])), "已完成");
    EXPECT_EQ(row(gids[0])->fileName, "深海旅人.1080p.mkv");
    EXPECT_EQ(row(gids[0])->film, "深海旅人");

    ASSERT_TRUE(WaitFor(
        [&] {
            poll();
            return row(gids[1]) != nullptr && row(gids[1])->state == DownloadState::Failed;
        },
        30s));
    EXPECT_EQ(DownloadStateText(*row(gids[1])), "失败 · 文件不存在");

    // Each end is news once, with the notification's words.
    std::vector<std::string> summaries;
    for (const DownloadEnded& ended : ended_) {
        summaries.push_back(EndedNoticeFor(ended.row).summary);
    }
    EXPECT_THAT(summaries,
                ::testing::UnorderedElementsAre("下载完成：深海旅人.1080p.mkv", "下载失败：不存在.mkv — 文件不存在"));
    poll();
    EXPECT_EQ(ended_.size(), 2u);

    // Sent again: the finished one is skipped, the failed one goes again.
    const std::vector<SentAddress> again = Aria2SendNew(aria2_.endpoint(), {present, missing, present});
    ASSERT_EQ(again.size(), 3u);
    EXPECT_TRUE(again[0].alreadyThere);
    EXPECT_FALSE(again[1].alreadyThere);
    EXPECT_TRUE(again[2].alreadyThere) << "the same address twice in one send";
}

TEST_F(Downloads, PauseResumeRetryAndRemoveKeepingTheFile)
{
    const std::string slow = ftp_.root() + "/31002/slow.mkv";
    const std::string later = ftp_.root() + "/31002/later.mkv";
    ftp_.serve(slow, std::string(192 * 1024, 's'));
    const std::vector<std::string> gids = send({slow, later});

    ASSERT_TRUE(WaitFor(
        [&] {
            poll();
            return row(gids[0]) != nullptr && row(gids[0])->state == DownloadState::Active;
        },
        30s));
    auto results = Aria2Act(aria2_.endpoint(), DownloadAction::Pause, {gids[0]});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].failed) << results[0].error.text;
    ASSERT_TRUE(WaitFor(
        [&] {
            poll();
            return row(gids[0])->state == DownloadState::Paused;
        },
        10s));
    EXPECT_EQ(DownloadStateText(*row(gids[0])), "已暂停");
    EXPECT_FALSE(Aria2Act(aria2_.endpoint(), DownloadAction::Resume, {gids[0]})[0].failed);
    ASSERT_TRUE(WaitFor(
        [&] {
            poll();
            return row(gids[0])->state == DownloadState::Complete;
        },
        60s));

    // The missing one fails; once its file is there, a retry brings it under a new GID in the same record.
    ASSERT_TRUE(WaitFor(
        [&] {
            poll();
            return row(gids[1]) != nullptr && row(gids[1])->state == DownloadState::Failed;
        },
        30s));
    ftp_.serve(later, "now here");
    Aria2Download failed;
    for (const Aria2Download& download : Aria2ListDownloads(aria2_.endpoint())) {
        if (download.gid == gids[1]) {
            failed = download;
        }
    }
    const std::string retried = Aria2Retry(aria2_.endpoint(), failed);
    records_.replaceGid(gids[1], retried);
    ASSERT_TRUE(WaitFor(
        [&] {
            poll();
            return row(retried) != nullptr && row(retried)->state == DownloadState::Complete;
        },
        30s));
    EXPECT_EQ(row(gids[1]), nullptr);
    EXPECT_EQ(ReadFile(aria2_.folder() / "later.mkv"), "now here");

    // Removed from the list, both in one request; the files stay.
    const auto removed = Aria2Act(aria2_.endpoint(), DownloadAction::Remove, {gids[0], retried});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_FALSE(removed[0].failed || removed[1].failed);
    EXPECT_TRUE(Aria2ListDownloads(aria2_.endpoint()).empty());
    EXPECT_TRUE(std::filesystem::exists(aria2_.folder() / "slow.mkv"));
    EXPECT_TRUE(std::filesystem::exists(aria2_.folder() / "later.mkv"));
}

TEST(DownloadRecordsFile, SurvivesAReopenAndKeepsAnUnreadableFileAside)
{
    TemporaryFolder folder;
    const auto file = folder.path() / "quenlix" / "downloads.json";
    {
        JsonDownloadRecords records(file);
        records.add({{"0123456789abcdef", "电影", "ftp://h/a.mkv"}, {"fedcba9876543210", "", "ftp://h/b.mkv"}});
        records.forget({"fedcba9876543210"});
    }
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    JsonDownloadRecords reopened(file);
    ASSERT_EQ(reopened.all().size(), 1u);
    EXPECT_EQ(reopened.all()[0].film, "电影");

    std::ofstream(file) << "[{\"gid\":";  // cut short
    JsonDownloadRecords broken(file);
    EXPECT_TRUE(broken.all().empty());
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".bad")) << "kept for the user, not overwritten";
}

// The smoothed remaining time follows the speed without jumping with every sample, and the cadence follows
// what is going on.
TEST(DownloadListRows, RemainingTimeIsSmoothedAndPollingFollowsActivity)
{
    DownloadList list;
    const std::vector<DownloadRecord> records = {{"g1", "", "ftp://h/a.mkv"}};
    Aria2Download download;
    download.gid = "g1";
    download.state = DownloadState::Active;
    download.total = 1'000'000;
    std::vector<std::int64_t> remaining;
    for (const std::uint64_t speed : {10'000u, 10'000u, 100'000u, 10'000u}) {
        download.speed = speed;
        download.completed += 10'000;
        list.apply({download}, records, DownloadList::Clock::now());
        remaining.push_back(*list.rows()[0].remainingSeconds);
    }
    EXPECT_EQ(remaining[0], 99);
    EXPECT_GT(remaining[2], 20) << "one fast second does not make it jump to " << remaining[2];
    EXPECT_LT(remaining[2], remaining[1]);
    EXPECT_TRUE(list.anyActive());

    EXPECT_EQ(PollInterval(true, false), std::chrono::milliseconds(1000));
    EXPECT_EQ(PollInterval(false, true), std::chrono::milliseconds(10'000));
    EXPECT_EQ(PollInterval(false, false), std::nullopt);

    // A download that had ended before the first look is no news; only values that changed are updated.
    DownloadList fresh;
    download.state = DownloadState::Complete;
    EXPECT_TRUE(fresh.apply({download}, records, DownloadList::Clock::now()).ended.empty());
    EXPECT_TRUE(fresh.apply({download}, records, DownloadList::Clock::now()).changed.empty());
    download.completed = download.total;
    EXPECT_THAT(fresh.apply({download}, records, DownloadList::Clock::now()).changed, ::testing::ElementsAre(0u));
}

// A download just sent is news when it ends, even when aria2 ended it before the first look; another one that
// had ended before is still none.
TEST(DownloadListRows, AnExpectedDownloadThatEndedBeforeTheFirstLookIsNews)
{
    const std::vector<DownloadRecord> records = {{"old", "", "ftp://h/old.mkv"}, {"new", "", "ftp://h/new.mkv"}};
    Aria2Download old;
    old.gid = "old";
    old.state = DownloadState::Failed;
    Aria2Download sent = old;
    sent.gid = "new";
    sent.errorCode = 3;
    DownloadList list;
    list.expect({"new"});
    const DownloadList::Update first = list.apply({old, sent}, records, DownloadList::Clock::now());
    ASSERT_EQ(first.ended.size(), 1u);
    EXPECT_EQ(first.ended[0].row.gid, "new");
    EXPECT_EQ(first.ended[0].row.fileName, "new.mkv");
    EXPECT_TRUE(list.apply({old, sent}, records, DownloadList::Clock::now()).ended.empty()) << "told once";
}

}  // namespace
}  // namespace quenlix::test
