#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "site/Addresses.h"
#include "tests/ui/jobs/JobTestKit.h"

namespace quenlix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class JobHostTest : public JobTest {
protected:
    Data SearchRecord() const
    {
        Data record;
        record.Url = SearchUrl("新", server_.root());
        record.Page = "1";
        return record;
    }
};

TEST_F(JobHostTest, ProbeWithoutConnectionShowsOnlyTheOfflinePanel)
{
    JobSettings settings = SettingsFor(server_);
    settings.probeUrl = "http://127.0.0.1:1/";  // nothing listens on port 1
    JobHost host(surface_, settings);
    NetworkOk = true;

    host.runProbe();
    host.waitIdle();

    EXPECT_FALSE(NetworkOk);
    EXPECT_THAT(surface_.calls(), ElementsAre("offlinePanel on"));
    EXPECT_THAT(server_.requests(), IsEmpty());
}

// A newer listing job makes an older one, still fetching, stale: none of the older one's later window updates
// or links arrive, so the grid and the link table show the newer listing alone.
TEST_F(JobHostTest, NewerListingSupersedesOlderOne)
{
    const std::vector<Film> older = Films(5, "旧", 100);
    const std::vector<Film> newer = Films(2, "新", 200);
    ScriptedResponse slowOlder = SitePage(CategoryPage(older, 9));
    slowOlder.pauseBetween = std::chrono::milliseconds(300);  // its body arrives after the newer job is done
    server_.on("/html/gndy/china/list_4_1.html", slowOlder);
    server_.on("/html/gndy/china/list_4_2.html", SitePage(CategoryPage(newer, 3)));
    server_.on(SearchUrl("新", "").c_str(), SitePage(SearchPage(newer, 3)));

    const std::vector<std::string> olderStart = {"status 正在获取【国内电影】分类内容,请稍等......", "clearRows",
                                                 "browsing off", "pageText 1"};
    struct Case {
        const char* name;
        Data newerRecord;
        bool isSearch;
        std::vector<std::string> newerCalls;
    };
    const std::vector<Case> cases = {
        {"list page 2", ListRecord("2"), false,
         {"status 正在获取【国内电影】分类内容,请稍等......", "clearRows", "browsing off", "pageText 2",
          "pageBound 3", AddRowCall(newer[0]), AddRowCall(newer[1]), "browsing on",
          "status 【国内电影】分类内容获取成功！"}},
        {"search", SearchRecord(), true,
         {"status 正在获取【搜索页】内容,请稍等......", "clearRows", "browsing off", "pageBound 3",
          "addRow 新0|2024-01-01|◎简介新", "addRow 新1|2024-01-02|◎简介新", "browsing on",
          "status 【搜索页】内容获取成功！"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowLinks.reset();
        JobHost host(surface_, SettingsFor(server_));
        const std::size_t before = surface_.calls().size();

        host.startList(ListRecord("1"));
        ASSERT_TRUE(surface_.waitFor("pageText 1", before));  // the older job is fetching now
        c.isSearch ? host.startSearch(c.newerRecord) : host.startList(c.newerRecord);
        host.waitIdle();

        std::vector<std::string> expected = olderStart;
        expected.insert(expected.end(), c.newerCalls.begin(), c.newerCalls.end());
        const std::vector<std::string> calls = surface_.calls();
        EXPECT_THAT(std::vector(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
                    ElementsAreArray(expected));
        EXPECT_EQ(RowLinks.at(1), server_.root() + DetailPath(newer[1]));
        EXPECT_EQ(RowLinks.at(2), "");
    }
}

// At program end every running job's fetch is abandoned, even against a stalled server, and nothing reaches
// the window once shutdown has returned.
TEST_F(JobHostTest, ShutdownAbandonsStalledJobsAndSilencesThem)
{
    server_.onAny([](const std::string&) {
        return ScriptedResponse::Stall("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<ht");
    });
    RowLinks.set(0, server_.url("/detail.html"));

    host_.startList(ListRecord("1"));
    Data copy;
    copy.Num = 0;
    host_.startCopyLinks(copy);
    ASSERT_TRUE(surface_.waitFor("pageText 1"));
    ASSERT_TRUE(surface_.waitFor("browsing off"));

    host_.shutdown();
    const std::vector<std::string> atShutdown = surface_.calls();
    host_.startSearch(SearchRecord());  // started after the end: never runs
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    EXPECT_EQ(surface_.calls(), atShutdown);
    EXPECT_EQ(surface_.callsStartingWith("status 获取").size(), 0u);  // abandoning is not a failure to report
    EXPECT_EQ(RowLinks.at(1), "");
}

}  // namespace
}  // namespace quenlix::test
