#include "site/FtpLinks.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/FixtureFiles.h"

namespace quenlix::test {
namespace {

TEST(FtpLinksTest, DetailPageGivesEveryDoubleQuotedAddressInPageOrder)
{
    // The page also holds an unquoted, a single-quoted, an upper-case, a line-split and an http address:
    // none of them is taken. The repeated address stays.
    EXPECT_EQ(ExtractFtpLinks(ReadFixture("detail-page.html")),
              "ftp://files.quenlix-demo.test:2121/海港往事.BD.1080p.粤语中字.mkv\r\n"
              "ftp://files.quenlix-demo.test:2121/海港往事.BD.720p.粤语中字.mkv\r\n"
              "ftp://files.quenlix-demo.test:2121/海港往事.BD.1080p.粤语中字.mkv\r\n");
}

TEST(FtpLinksTest, QuotesAndLineBreaks)
{
    struct Case {
        std::string page, clipboard;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"<p>no links here</p>", ""},
        {"\"ftp://a/1\"\"ftp://a/2\"", "ftp://a/1\r\nftp://a/2\r\n"},
        {"\"ftp://a/split\r\nrest\"", ""},
        {"\"ftp://a/split\rrest\" \"ftp://a/b\"", "ftp://a/b\r\n"},
        {"\"ftp://\"", "ftp://\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFtpLinks(c.page), c.clipboard) << c.page;
    }
}

}  // namespace
}  // namespace quenlix::test
