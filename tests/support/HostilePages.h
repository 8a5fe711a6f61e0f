// Pages built to make a naive pattern search quadratic, and a large page of well-formed blocks, each grown to a
// chosen size. Shared by the listing tests and the benchmarks, which measure the same pages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quenlix::test {

enum class PageKind { Category, Search };

struct HostilePage {
    const char* name;
    PageKind kind;
    std::string head;    // written once
    std::string repeat;  // repeated until the page has the size asked for
    std::string tail;    // written once after the repeats
};

inline const std::string kCategoryStart = "/html/gndy/dyzz/20240101/1.html\" class=\"ulink\">";
inline const std::string kSearchStart = "/html/gndy/dyzz/20240101/1.html'>";

// The hostile shapes: starts that nothing closes (a block, a title, an intro), and digit runs that a later "." or
// "-" makes a naive search scan again from each of its digits.
inline std::vector<HostilePage> HostilePages()
{
    return {
        {"CategoryBlockStarts", PageKind::Category, "", kCategoryStart, ""},
        {"SearchBlockStarts", PageKind::Search, "", kSearchStart, ""},
        {"CategoryTitleStarts", PageKind::Category, kCategoryStart, "\"ulink\">", "\r\n</a></table>"},
        {"CategoryIntroStarts", PageKind::Category, kCategoryStart + "片名</a>", "2\" style=\"padding-left:3px\">",
         "\r\n<</table>"},
        {"SearchTitleStarts", PageKind::Search, kSearchStart, "'>", "\r\n</a</font> "},
        {"SearchIntroStarts", PageKind::Search, kSearchStart + "片名</a>", "◎", "\r\n<font color='#</font> "},
        {"FileNumberDigits", PageKind::Category, "/html/gndy/dyzz/20240101/", "1",
         "xhtml\" class=\"ulink\">片名</a> 2.</table>"},
        {"DateDigits", PageKind::Category, kCategoryStart + "片名</a>", "1", " 2024-01-01</table>"},
    };
}

inline std::string Grow(const HostilePage& page, std::size_t bytes)
{
    std::string text = page.head;
    text.reserve(bytes + page.tail.size() + page.repeat.size());
    while (text.size() + page.tail.size() < bytes) {
        text += page.repeat;
    }
    return text + page.tail;
}

// A legitimate category page of count well-formed film blocks of about blockBytes each.
inline std::string ManyFilmsCategoryPage(std::size_t count, std::size_t blockBytes)
{
    std::string page = "<html><body>\r\n";
    for (std::size_t i = 0; i < count; ++i) {
        std::string block = "<table class=\"tbspan\"><tr><td><a href=\"/html/gndy/dyzz/20240101/" +
                            std::to_string(i + 1) + ".html\" class=\"ulink\">影片" + std::to_string(i + 1) +
                            "</a></td></tr>\r\n<tr><td>日期：2024-01-01 点击：12</td></tr>\r\n"
                            "<tr><td colspan=\"2\" style=\"padding-left:3px\">◎简介";
        while (block.size() + 22 < blockBytes) {
            block += "　剧情";
        }
        page += block + "</td></tr>\r\n</table>\r\n";
    }
    return page + "共1页</body></html>\r\n";
}

}  // namespace quenlix::test
