/*
 * Drives the search job end to end against the scripted fixture server and checks, call by call,
 * what it tells the window. Each test registers a response for the search target of one keyword.
 * runSearch then starts the job and waits until the host is idle, so surface_.calls() holds the
 * whole sequence. The cases are a results page, an empty 204 reply and a 500 failure. In each,
 * browsing goes off before the fetch and comes back on before the last status line.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "site/Addresses.h"
#include "tests/jobs/JobTestKit.h"

namespace quenlix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class SearchJobTest : public JobTest {
protected:
    // The search address of a keyword, and the target the fixture server sees for it.
    std::string target(const std::string& keyword) const
    {
        // SearchUrl builds the full address from the root, and cutting the root's length off the
        // front leaves the path and query the server matches on; this relies on the address
        // starting with the root.
        return SearchUrl(keyword, server_.root()).substr(server_.root().size());
    }

    void runSearch(const std::string& keyword)
    {
        // The record carries the address, the keyword for the status line and page "1", as a
        // search always starts on its first page.
        Data record;
        record.Url = SearchUrl(keyword, server_.root());
        record.Keyword = keyword;
        record.Page = "1";
        host_.startSearch(record);
        // The assertions that follow rely on waitIdle returning only after the job has made its
        // last call.
        host_.waitIdle();
    }
};

TEST_F(SearchJobTest, WorksBeforeApprovalAndFillsGridAndLinks)
{
    NetworkOk = true;  // online, version not yet approved: list jobs are locked, search is not
    // The first title carries a font tag, and the expected addRow below shows it with the markup
    // stripped.
    const std::vector<Film> films = {{"<font color='red'>流浪</font>地球", "2023-01-22", "科幻巨制", 12},
                                     {"流浪猫", "2022-05-01", "纪录片", 13}};
    server_.on(target("流浪"), SitePage(SearchPage(films, 2)));

    runSearch("流浪");

    EXPECT_THAT(surface_.calls(),
                ElementsAre("status 正在获取【搜索页】内容,请稍等......", "clearRows", "browsing off",
                            "addRow 流浪地球|2023-01-22|◎科幻巨制", "addRow 流浪猫|2022-05-01|◎纪录片",
                            "pageBound 1",  // 共2页 but no pager: nothing to turn
                            "browsing on", "status 【搜索：流浪】第 1 页"));
    // RowLinks holds each row's detail link, the server root joined to the film's detail path.
    EXPECT_EQ(RowLinks.at(0), server_.root() + DetailPath(films[0]));
    EXPECT_EQ(RowLinks.at(1), server_.root() + DetailPath(films[1]));
}

TEST_F(SearchJobTest, EmptyPageReenablesBrowsingAndSaysSo)
{
    server_.on(target("无"), ScriptedResponse::Status(204, "No Content"));
    runSearch("无");
    EXPECT_THAT(surface_.calls(), ElementsAre("status 正在获取【搜索页】内容,请稍等......", "clearRows", "browsing off",
                                              "browsing on", "status 【搜索页】内容为空"));
}

TEST_F(SearchJobTest, FailureRestoresBrowsingAndReportsTheReason)
{
    server_.on(target("坏"), ScriptedResponse::Status(500, "Internal Server Error"));
    runSearch("坏");
    const std::vector<std::string> calls = surface_.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3], "browsing on");
    EXPECT_EQ(calls[4], "status 获取【搜索页】内容失败：服务器返回错误 500 Internal Server Error");
}

}  // namespace
}  // namespace quenlix::test
