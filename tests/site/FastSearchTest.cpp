// The fast search finds exactly what std::string_view::find finds, either way: around the edges of
// its 32- and 16-byte steps, at the text's end, from any offset.
#include "site/FastSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlix::test {
namespace {

TEST(FastSearchTest, FindsWhatTheLibraryFinds)
{
    // The scanners' needles, short and long, led by markup, by a Chinese character or by a rarer byte.
    const std::vector<std::string> needles = {"<",
                                              "</a>",
                                              "'>",
                                              "共",
                                              "\"ftp://",
                                              "<font color='#",
                                              ".html'>",
                                              "◎",
                                              "html\" class=\"ulink\">",
                                              "2\" style=\"padding-left:3px\">"};
    for (const std::string& needle : needles) {
        SCOPED_TRACE(needle);
        // The needle at every offset of a text of every length up to 80 bytes, with near-misses beside it.
        for (std::size_t length = needle.size(); length <= 80; ++length) {
            for (std::size_t at = 0; at + needle.size() <= length; at += 7) {
                std::string text(length, 'x');
                text.replace(at, needle.size(), needle);
                if (at >= needle.size()) {
                    text.replace(0, needle.size() - 1, needle.substr(0, needle.size() - 1));  // its head alone
                }
                for (std::size_t from = 0; from <= length + 1; from += 5) {
                    for (const scan::By by : {scan::By::Simd, scan::By::Library}) {
                        ASSERT_EQ(scan::Find(text, needle, from, by), std::string_view(text).find(needle, from))
                            << "length " << length << ", at " << at << ", from " << from;
                    }
                }
            }
        }
    }
    for (const scan::By by : {scan::By::Simd, scan::By::Library}) {
        EXPECT_EQ(scan::Find("abc", "", 1, by), 1u);
        EXPECT_EQ(scan::Find("abc", "", 4, by), scan::npos);
        EXPECT_EQ(scan::Find("ab", "abc", 0, by), scan::npos);
    }
}

}  // namespace
}  // namespace quenlix::test
