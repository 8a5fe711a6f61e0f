/*
 * Drives the list job through the fixture's JobHost against the loopback server, checking the
 * window calls in order, the RowLinks slots and the requests made. runList starts one job and
 * waits until the host is idle, so every check sees a finished job. The shared flags decide
 * whether the job runs: with the network found but the version not yet approved it does nothing,
 * while the fixture's reset state and the fully approved state both load the page. Each failure,
 * whether an HTTP status, bad compression, an oversized inflated body, a page count that cannot be
 * read, a dropped connection or an exhausted time limit, has to end with browsing re-enabled and a
 * reason in the status line.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "tests/jobs/JobTestKit.h"

namespace quenlix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using ListJobTest = JobTest;

TEST_F(ListJobTest, OnlineBeforeApprovalDoesNothingAtAll)
{
    NetworkOk = true;  // the probe found the network; the version check has not approved yet
    runList("1");
    // No call, no category read and no request: the job stops before touching the window or the
    // network.
    EXPECT_THAT(surface_.calls(), IsEmpty());
    EXPECT_EQ(surface_.categoryReads(), 0);
    EXPECT_THAT(server_.requests(), IsEmpty());
}

TEST_F(ListJobTest, LoadsThePageIntoGridLinksAndPageBound)
{
    NetworkOk = true;
    VersionOk = true;
    // The first film names its own folder and the second does not, so the second link below uses
    // the default detail path.
    const std::vector<Film> films = {{"长津湖", "2024-03-05", "抗美援朝", 7, "/html/gndy/china/20240305/"},
                                     {"流浪地球", "2023-01-22", "科幻巨制", 12}};
    server_.on("/html/gndy/china/list_4_2.html", SitePage(CategoryPage(films, 57)));

    runList("2");

    // The page text comes before the fetch, and the page bound (57, from the page) comes before
    // the rows.
    EXPECT_THAT(surface_.calls(),
                ElementsAre("status 正在获取【国内电影】分类内容,请稍等......", "clearRows", "browsing off",
                            "pageText 2", "pageBound 57", AddRowCall(films[0]), AddRowCall(films[1]), "browsing on",
                            "status 【国内电影】分类内容获取成功！"));
    // Root, then the film's folder, then its file number and ".html": file 7 gives
    // ".../20240305/7.html".
    EXPECT_EQ(RowLinks.at(0), server_.root() + "/html/gndy/china/20240305/7.html");
    EXPECT_EQ(RowLinks.at(1), server_.root() + "/html/gndy/dyzz/20240101/12.html");
    // The request path is the prefix followed by page "2" and ".html".
    EXPECT_THAT(server_.lastRequest(), StartsWith("GET /html/gndy/china/list_4_2.html HTTP/1.1\r\n"));
}

TEST_F(ListJobTest, ShorterListingLeavesOlderLinksInLaterSlots)
{
    const std::vector<Film> first = Films(25, "A", 100);
    const std::vector<Film> second = Films(10, "B", 500);
    server_.on("/html/gndy/china/list_4_1.html", SitePage(CategoryPage(first, 3)));
    server_.on("/html/gndy/china/list_4_2.html", SitePage(CategoryPage(second, 3)));

    runList("1");
    std::vector<std::string> expected;
    for (const Film& film : first) {
        expected.push_back(server_.root() + DetailPath(film));
    }
    // The 25 films fill exactly the slots that slots() reads, which is the table's whole size.
    EXPECT_THAT(slots(), ElementsAreArray(expected));

    // The ten newer films overwrite slots 0 to 9 only; slots 10 to 24 keep the first listing's
    // links.
    runList("2");
    for (std::size_t i = 0; i < second.size(); ++i) {
        expected[i] = server_.root() + DetailPath(second[i]);
    }
    EXPECT_THAT(slots(), ElementsAreArray(expected));
}

TEST_F(ListJobTest, RowsPastTheTableStillReachTheGrid)
{
    const std::vector<Film> films = Films(27, "C", 100);
    server_.on("/html/gndy/china/list_4_1.html", SitePage(CategoryPage(films, 1)));

    runList("1");

    // All 27 rows reach the grid, but only films 0 to 24 get a slot; the two extra rows neither
    // fail the job nor get a link.
    EXPECT_EQ(surface_.callsStartingWith("addRow").size(), 27u);
    EXPECT_EQ(RowLinks.at(24), server_.root() + DetailPath(films[24]));
    EXPECT_EQ(surface_.calls().back(), "status 【国内电影】分类内容获取成功！");
}

TEST_F(ListJobTest, EmptyPageReenablesBrowsingAndSaysSo)
{
    // An empty body skips the page bound and the rows and ends with the "empty" status.
    server_.on("/html/gndy/china/list_4_1.html", ScriptedResponse::Ok(""));
    runList("1");
    EXPECT_THAT(surface_.calls(),
                ElementsAre("status 正在获取【国内电影】分类内容,请稍等......", "clearRows", "browsing off",
                            "pageText 1", "browsing on", "status 【国内电影】分类内容为空"));
}

// Every failure ends the job with the controls usable again and the reason in the status line.
TEST_F(ListJobTest, FailuresRestoreBrowsingAndReport)
{
    struct Case {
        const char* name;
        ScriptedResponse response;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"http status", ScriptedResponse::Status(404, "Not Found", "gone"), "服务器返回错误 404 Not Found"},
        {"damaged gzip", ScriptedResponse::Ok(std::string("<\x8b\x08 not a gzip stream")), "页面数据损坏"},
        {"gzip bomb", ScriptedResponse::Ok(Gzip(std::string(65u << 20, '\0'))), "页面过大"},
        {"page count overflow", SitePage(CategoryPage(Films(1, "D"), std::nullopt) + "共99999999999页"),
         "页面无法解析"},
        {"connection closed mid-body", ScriptedResponse::CloseMidBody("<html>", 5000), "连接中断"},
        {"hostile reason", ScriptedResponse::Status(500, "\x1b[31m" + std::string(300, 'E')),
         "服务器返回错误 500 ?[31m"},
    };
    // Each case gets its own page number, so its scripted response cannot answer another case's
    // request.
    int page = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pageText = std::to_string(page++);
        server_.on("/html/gndy/china/list_4_" + pageText + ".html", c.response);
        const std::size_t before = surface_.calls().size();

        runList(pageText);

        const std::vector<std::string> calls = surface_.calls();
        // Six calls: the four opening calls, then a bound and rows never arrive, then browsing on
        // and the failure status.
        ASSERT_EQ(calls.size(), before + 6);
        EXPECT_EQ(calls[before + 4], "browsing on");
        // Only the start is compared because a reason can go on: the 500 case's escape byte shows
        // as '?', and its long text follows.
        EXPECT_THAT(calls[before + 5], StartsWith(std::string("status 获取【国内电影】分类内容失败：") + c.reason));
    }
}

// A byte now and then keeps the idle limit at bay, even inside the status line; the overall limit ends it.
TEST_F(ListJobTest, TrickledStatusLineEndsAtTheOverallLimit)
{
    ScriptedResponse trickle;
    // The status line "HTTP/1.1 200 " plus 50 letters is sent one byte per piece, 63 pieces, and
    // is never finished.
    for (const char byte : "HTTP/1.1 200 " + std::string(50, 'O')) {
        trickle.pieces.emplace_back(1, byte);
    }
    // Each 300 ms gap stays under the 1000 ms idle limit, but the 62 gaps together take about 18.6
    // s, so the 2500 ms overall limit is the one that ends the fetch.
    trickle.pauseBetween = std::chrono::milliseconds(300);
    server_.on("/html/gndy/china/list_4_1.html", trickle);
    JobSettings settings = SettingsFor(server_);
    settings.limits.idleTimeout = std::chrono::milliseconds(1000);
    settings.limits.overallTimeout = std::chrono::milliseconds(2500);
    JobHost host(surface_, settings);

    host.startList(listRecord("1"));
    host.waitIdle();
    host.shutdown();

    EXPECT_EQ(surface_.calls().back(), "status 获取【国内电影】分类内容失败：下载超过总时限");
}

TEST_F(ListJobTest, UnreachableSiteIsReported)
{
    Data record;
    record.Url = "http://127.0.0.1:1/html/gndy/china/list_4_";
    record.Page = "1";
    host_.startList(record);
    host_.waitIdle();
    // Nothing answers on port 1, so the connection fails and the status line gives the connect
    // reason, just after browsing comes back.
    EXPECT_EQ(surface_.calls().back(), "status 获取【国内电影】分类内容失败：无法连接到服务器");
    EXPECT_THAT(surface_.calls().end()[-2], "browsing on");
}

}  // namespace
}  // namespace quenlix::test
