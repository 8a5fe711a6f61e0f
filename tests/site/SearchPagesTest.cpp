// Page N of a search result, from the anchors of the result page's own pager.
#include "site/SearchPages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "site/Errors.h"

namespace quenlix::test {
namespace {

const std::string kRoot = "http://films.test";

// The href is inserted as given, so entities, spaces and control characters in a test reach the
// reader unchanged.
std::string A(const std::string& href, const std::string& text)
{
    return "<a href='" + href + "'>" + text + "</a> ";
}

TEST(SearchPagesTest, PageAddressesComeFromThePagersAnchors)
{
    // q is written as it appears in HTML, with &amp;. want is the expected address: entities
    // decoded, kRoot in front, and the already percent-encoded keyword kept.
    const std::string q = "/plus/search.php?kwtype=0&amp;keyword=%BA%A3&amp;PageNo=";
    const std::string want = kRoot + "/plus/search.php?kwtype=0&keyword=%BA%A3&PageNo=";
    struct Case {
        const char* what;
        std::string page;
        std::int32_t current;
        std::int32_t count;
        // Each pair is a page number and its expected address. std::nullopt marks pages with no
        // address: outside 1..count, or where the anchors give no single place for the number.
        std::vector<std::pair<std::int32_t, std::optional<std::string>>> addresses;
    };
    // For example, in "下一页 and 末页 only" the anchors to pages 2 and 15 differ only in the PageNo
    // value, so page 7 is that address with 7 in place. Relative hrefs, and ones starting with
    // '?', come out under kRoot + "/plus/search.php". Other hosts and schemes count as no pager.
    // The way with the most anchors wins: three /b anchors against two /a. A keyword written out
    // is re-encoded as GBK, a space as %20, and a character GBK lacks as %3F.
    const std::vector<Case> cases = {
        {"no page count", A(q + "2", "2"), 1, 1, {{1, std::nullopt}, {2, std::nullopt}}},
        {"one page", "共1页/3条记录 <b>1</b> " + A(q + "1", "首页"), 1, 1, {{1, std::nullopt}}},
        {"no anchors", "<div>共3页/60条记录 <b>1</b> 2 3</div>", 1, 3, {{2, std::nullopt}}},
        {"numbered pages only",
         "<div>共3页/60条记录 <b>1</b> " + A(q + "2", "2") + A(q + "3", "[3]") + "</div>",
         1,
         3,
         {{1, want + "1"}, {2, want + "2"}, {3, want + "3"}, {0, std::nullopt}, {4, std::nullopt}}},
        {"下一页 and 末页 only",
         "<td>共15页/366条记录</td><td>" + A(q + "2", "下一页") + "</td><td>" + A(q + "15", "末页") + "</td>",
         1,
         15,
         {{7, want + "7"}, {15, want + "15"}}},
        {"首页 and 上一页 from a later page, one digit the pages share",
         "共12页 " + A(q + "1", "首页") + A(q + "10", "上一页") + "<b>11</b>" + A(q + "12", "下一页"),
         11,
         12,
         {{1, want + "1"}, {5, want + "5"}}},
        {"extra parameters on both sides, digits among them",
         "共15页/366条记录 " +
             A("/plus/search.php?keyword=2026&amp;pagesize=25&amp;PageNo=2&amp;TotalResult=366", "下一页") +
             A("/plus/search.php?keyword=2026&amp;pagesize=25&amp;PageNo=15&amp;TotalResult=366", "末页"),
         1,
         15,
         {{3, kRoot + "/plus/search.php?keyword=2026&pagesize=25&PageNo=3&TotalResult=366"}}},
        {"entities, white space and a fragment",
         "共4页 <a href=\" search.php?kwtype=0&#38;keyword=x&#x26;PageNo=2#top \">2</a> " +
             A("search.php?kwtype=0&amp;keyword=x&amp;PageNo=4", "末页"),
         1,
         4,
         {{3, kRoot + "/plus/search.php?kwtype=0&keyword=x&PageNo=3"}}},
        {"GBK keyword written out in the address",
         "共5页 " + A("?keyword=海港 夜&PageNo=2", "2") + A("?keyword=海港 夜&PageNo=5", "5"),
         1,
         5,
         {{4, kRoot + "/plus/search.php?keyword=%BA%A3%B8%DB%20%D2%B9&PageNo=4"}}},
        {"a character code page 936 lacks stays inside the value",
         "共5页 " + A("/s?k=\xF0\x9F\x98\x80&p=2", "2") + A("/s?k=\xF0\x9F\x98\x80&p=5", "5"),
         1,
         5,
         {{3, kRoot + "/s?k=%3F&p=3"}}},
        {"two pages: every anchor leads to page 2, the page number alone in its place",
         "共2页 <b>1</b> " + A(q + "2", "2") + A(q + "2", "下一页") + A(q + "2", "末页"),
         1,
         2,
         {{1, want + "1"}, {2, want + "2"}}},
        {"two pages, the number in two places: nothing is guessed",
         "共2页 " + A("/s?pagesize=2&p=2", "下一页"),
         1,
         2,
         {{2, std::nullopt}}},
        {"anchors that differ in more than the page",
         "共3页 " + A("/s?a=1&p=2", "2") + A("/s?a=2&p=3", "3"),
         1,
         3,
         {{2, std::nullopt}}},
        {"other hosts, schemes and empty addresses are no pager",
         "共3页 " + A("http://evil.test/s?p=2", "2") + A("//evil.test/s?p=3", "3") + A("javascript:go(2)", "2") +
             A("", "3"),
         1,
         3,
         {{2, std::nullopt}}},
        {"the site's own absolute addresses are",
         "共3页 " + A(kRoot + "/s?p=2", "2") + A(kRoot + "/s?p=3", "3"),
         1,
         3,
         {{1, kRoot + "/s?p=1"}}},
        {"anchors past the pager's element are not its",
         "<div>共3页 <b>1</b></div><div>" + A(q + "2", "2") + A(q + "3", "3") + "</div>",
         1,
         3,
         {{2, std::nullopt}}},
        {"the most anchors decide between two ways",
         "共9页 " + A("/a?p=2", "2") + A("/a?p=3", "3") + A("/b?p=4", "4") + A("/b?p=5", "5") + A("/b?p=9", "末页"),
         1,
         9,
         {{6, kRoot + "/b?p=6"}}},
        {"control characters leave percent-encoded",
         "共3页 " + A("/s?k=a\x1b]0;x\x07&p=2", "2") + A("/s?k=a\x1b]0;x\x07&p=3", "3"),
         1,
         3,
         {{1, kRoot + "/s?k=a%1B]0;x%07&p=1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read takes the page text, the number of the page being shown, and the site root.
        const SearchPages pages = SearchPages::Read(c.page, c.current, kRoot);
        // The count comes from the "共N页" text, or 1 when there is none, whatever the anchors say.
        EXPECT_EQ(pages.count(), c.count);
        for (const auto& [n, address] : c.addresses) {
            EXPECT_EQ(pages.address(n), address) << "page " << n;
        }
    }
}

TEST(SearchPagesTest, APageCountPast32BitsIsAConversionError)
{
    // An 11-digit count is out of 32-bit range and throws ConversionError rather than being
    // clamped.
    EXPECT_THROW(SearchPages::Read("共99999999999页 " + A("/s?p=2", "2"), 1, kRoot), ConversionError);
}

// A pager of many anchors, each long and never closed: read in bounded time and memory.
TEST(SearchPagesTest, AHostilePagerEndsAndGivesNothingToTurn)
{
    // 2000 anchors, each href carrying its index and then 3000 nines, plus a final anchor cut off
    // at its href; the page is about six million bytes.
    std::string page = "共999页 ";
    for (int i = 0; i < 2000; ++i) {
        page += "<a href='/s?p=" + std::to_string(i) + std::string(3000, '9') + "'>" + std::to_string(i) + "</a>";
    }
    page += "<a href='/s?p=";
    const SearchPages pages = SearchPages::Read(page, 1, kRoot);
    // The count is still read from "共999页".
    EXPECT_EQ(pages.count(), 999);
    // No address pattern comes out of these anchors, so no page can be turned to.
    EXPECT_FALSE(pages.turnable());
}

}  // namespace
}  // namespace quenlix::test
