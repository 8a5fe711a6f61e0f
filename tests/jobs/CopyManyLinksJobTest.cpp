#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "tests/jobs/JobTestKit.h"
#include "jobs/CopyManyLinksJob.h"

#include <chrono>
#include <thread>

namespace quenlix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CopyManyLinksJobTest : public JobTest {};

// Addresses in the order the films were given, whatever order the pages come back in; each film whose page
// fails, has no address or has no page at all counts once.
TEST_F(CopyManyLinksJobTest, JoinsInGivenOrderAndCountsFailures)
{
    server_.on("/1.html", SitePage(DetailPage({"ftp://dl.example/1.mkv"})));
    ScriptedResponse slow = SitePage(DetailPage({"ftp://dl.example/2a.mkv", "ftp://dl.example/2b.mkv"}));
    slow.pauseBetween = std::chrono::milliseconds(200);  // its body comes last
    server_.on("/2.html", slow);
    server_.on("/none.html", SitePage("<html>没有地址</html>"));
    // "/missing.html" is unscripted: 404.

    host_.startCopyManyLinks(
        {server_.url("/2.html"), server_.url("/missing.html"), server_.url("/1.html"), server_.url("/none.html"), ""});
    host_.waitIdle();
    EXPECT_THAT(
        surface_.calls(),
        ElementsAre("status 开始分析下载地址......", "browsing off",
                    "clipboard ftp://dl.example/2a.mkv\r\nftp://dl.example/2b.mkv\r\nftp://dl.example/1.mkv\r\n",
                    "status 已复制 2 部影片的下载地址，3 部失败", "browsing on"));

    host_.startCopyManyLinks({server_.url("/1.html"), server_.url("/2.html")});
    host_.waitIdle();
    EXPECT_EQ(surface_.calls().back(), "browsing on");
    EXPECT_EQ(surface_.callsStartingWith("status").back(), "status 下载地址复制成功!");
}

TEST_F(CopyManyLinksJobTest, ControlCharactersInAnAddressArePercentEncoded)
{
    server_.on("/1.html", SitePage(DetailPage({"ftp://h/\b\b\bx.mkv"})));
    server_.on("/2.html", SitePage(DetailPage({"ftp://h/y\t.mkv"})));
    host_.startCopyManyLinks({server_.url("/1.html"), server_.url("/2.html")});
    host_.waitIdle();
    EXPECT_THAT(surface_.callsStartingWith("clipboard"),
                ElementsAre("clipboard ftp://h/%08%08%08x.mkv\r\nftp://h/y%09.mkv\r\n"));
}

TEST_F(CopyManyLinksJobTest, NothingFoundLeavesTheClipboardAlone)
{
    host_.startCopyManyLinks({server_.url("/a.html"), server_.url("/b.html")});
    host_.waitIdle();
    EXPECT_THAT(surface_.callsStartingWith("clipboard"), IsEmpty());
    EXPECT_THAT(surface_.callsStartingWith("status"),
                ElementsAre("status 开始分析下载地址......", "status 已复制 0 部影片的下载地址，2 部失败"));
}

// Once stop is requested no further page is asked for, the stalled ones are abandoned at once, and the window
// hears nothing more from the job.
TEST_F(CopyManyLinksJobTest, StopAbandonsFetchesAndTouchesNothing)
{
    server_.onAny([](const std::string&) { return ScriptedResponse::Stall(); });
    std::vector<std::string> pages;
    for (int i = 0; i < 9; ++i) {
        pages.push_back(server_.url("/" + std::to_string(i) + ".html"));
    }
    host_.startCopyManyLinks(pages);
    ASSERT_TRUE(surface_.waitFor("browsing off"));
    for (int tries = 0; server_.requests().size() < kWindowDetailFetches && tries < 500; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server_.requests().size(), kWindowDetailFetches);

    host_.shutdown();
    EXPECT_THAT(surface_.calls(), ElementsAre("status 开始分析下载地址......", "browsing off"));
    EXPECT_EQ(server_.requests().size(), kWindowDetailFetches);
}

}  // namespace
}  // namespace quenlix::test
