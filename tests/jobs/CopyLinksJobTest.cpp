/*
 * Drives the copy-links job through the JobTest fixture. runCopy hands host_ a Data record holding
 * a row number and optional link, then waits until the job is done. The job takes the row's detail
 * page address from RowLinks, or for a row past that table from the record's own Url, and fetches
 * it from server_. It puts the page's double-quoted ftp addresses on the clipboard, each ending
 * with CRLF. surface_ records each status text, clipboard write and browsing switch in order, so
 * tests compare whole call sequences, including that browsing is switched back on after a failure.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "tests/jobs/JobTestKit.h"

namespace quenlix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class CopyLinksJobTest : public JobTest {
protected:
    // Waiting for idle before returning makes every surface call and server request final before
    // the test inspects them. An empty ownLink means the record carries no link of its own.
    void runCopy(int row, const std::string& ownLink = {})
    {
        Data record;
        record.Num = row;
        record.Url = ownLink;
        host_.startCopyLinks(record);
        host_.waitIdle();
    }
};

TEST_F(CopyLinksJobTest, CopiesTheAddressesOfTheRowsDetailPage)
{
    // Row 2's slot is filled too, so the single request for the 3.html path shows the job reads
    // only its own row's slot.
    RowLinks.set(2, server_.url("/html/gndy/dyzz/20240101/2.html"));
    RowLinks.set(3, server_.url("/html/gndy/dyzz/20240101/3.html"));
    // Both an href value and a bare double-quoted address are taken, in page order.
    server_.on("/html/gndy/dyzz/20240101/3.html",
               SitePage("<td><a href=\"ftp://a:a@dy.example:21/影片.mkv\">下载</a></td>\n"
                        "<td>\"ftp://b.example/2.rmvb\"</td>"));

    runCopy(3);

    // Browsing is switched off only after the first status and back on only after the success
    // message.
    EXPECT_THAT(surface_.calls(),
                ElementsAre("status 开始分析下载地址......", "browsing off",
                            "clipboard ftp://a:a@dy.example:21/影片.mkv\r\nftp://b.example/2.rmvb\r\n",
                            "status 下载地址复制成功!", "browsing on"));
    EXPECT_THAT(server_.lastRequest(), StartsWith("GET /html/gndy/dyzz/20240101/3.html HTTP/1.1\r\n"));
}

// An address holding control characters still reaches the clipboard as one address on one line.
TEST_F(CopyLinksJobTest, ControlCharactersInAnAddressArePercentEncoded)
{
    // On the clipboard, ESC becomes %1B, BEL %07 and tab %09, while a space stays as it is. Each
    // address therefore stays on one line, and the second is not split into two.
    RowLinks.set(0, server_.url("/html/gndy/dyzz/20240101/1.html"));
    server_.on("/html/gndy/dyzz/20240101/1.html",
               SitePage(DetailPage({"ftp://h.example/\x1b]0;PWNED\x07\x1b[31m red.mkv", "ftp://h/a\tftp://evil/b"})));

    runCopy(0);

    EXPECT_THAT(surface_.callsStartingWith("clipboard"),
                ElementsAre("clipboard ftp://h.example/%1B]0;PWNED%07%1B[31m red.mkv\r\nftp://h/a%09ftp://evil/b\r\n"));
}

// Without a film to look at the job only says so: nothing is disabled, nothing fetched.
TEST_F(CopyLinksJobTest, NoRowOrNoDetailPageOnlySaysSo)
{
    // Row -1 means no film is selected. Row 4's slot was never set, and row 25 lies past the table
    // and carries no link of its own.
    struct Case {
        int row;
        const char* status;
    };
    for (const Case& c : {Case{-1, "status 请先选择一部影片"}, Case{4, "status 该影片没有下载地址页"},
                          Case{25, "status 该影片没有下载地址页"}}) {
        SCOPED_TRACE(c.row);
        // Only the calls made by this run are compared, since the surface keeps those of earlier
        // cases.
        const std::size_t before = surface_.calls().size();
        runCopy(c.row);
        const std::vector<std::string> calls = surface_.calls();
        EXPECT_THAT(std::vector(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
                    ElementsAre(c.status));
    }
    // None of the three cases fetched anything.
    EXPECT_THAT(server_.requests(), IsEmpty());
}

// A row past the link table's 25 slots is copied from the link it carries itself; the table is not read.
TEST_F(CopyLinksJobTest, RowPastTheTableCopiesFromItsOwnLink)
{
    // Slot 24 is filled so that reading the table for row 25 would show up as a request for
    // "/slot24.html".
    RowLinks.set(24, server_.url("/slot24.html"));
    server_.on("/row25.html", SitePage(DetailPage({"ftp://dl.example/25.mkv"})));
    runCopy(25, server_.url("/row25.html"));
    EXPECT_THAT(surface_.calls(),
                ElementsAre("status 开始分析下载地址......", "browsing off", "clipboard ftp://dl.example/25.mkv\r\n",
                            "status 下载地址复制成功!", "browsing on"));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_THAT(server_.lastRequest(), StartsWith("GET /row25.html HTTP/1.1\r\n"));
}

TEST_F(CopyLinksJobTest, PageWithoutAddressLeavesClipboardAlone)
{
    RowLinks.set(0, server_.url("/detail.html"));
    // A single-quoted address, an upper-case scheme and a double-quoted address broken by a line
    // break are each passed over, so no address is found.
    server_.on("/detail.html", SitePage("<a href='ftp://single.quoted/x'>x</a> FTP://upper/\"ftp://broken\n\""));
    runCopy(0);
    EXPECT_THAT(surface_.calls(),
                ElementsAre("status 开始分析下载地址......", "browsing off", "status 未找到下载地址", "browsing on"));
}

TEST_F(CopyLinksJobTest, FetchFailureRestoresBrowsingAndReports)
{
    // No page is registered for "/missing.html", so the fetch fails.
    RowLinks.set(0, server_.url("/missing.html"));
    runCopy(0);
    const std::vector<std::string> calls = surface_.calls();
    // Exactly four calls: start status, browsing off, the failure status, browsing on. Nothing
    // reaches the clipboard.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_THAT(calls[2], StartsWith("status 分析下载地址失败："));
    EXPECT_EQ(calls[3], "browsing on");
    EXPECT_THAT(surface_.callsStartingWith("clipboard"), IsEmpty());
}

}  // namespace
}  // namespace quenlix::test
