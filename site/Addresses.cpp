/*
 * Builds the film site's addresses. It holds a table of category list-page prefixes and forms
 * list-page addresses from them. It also forms search addresses whose keyword is converted to
 * CP936 and percent-encoded byte by byte.
 */
#include "site/Addresses.h"

#include <cstdio>
#include <stdexcept>

#include "QuenlixBuildConfig.h"
#include "site/CodePage.h"
#include "site/PercentEncoding.h"

namespace quenlix {

const std::string SiteRoot = build::kSiteRoot;

// CategoryBoxItems leaves out the last row, index -1, but CategoryPathFor(-1) still finds it.
const std::array<CategoryPath, 12> CategoryPaths = {{
    {0, "最新电影", "/html/gndy/dyzz/list_23_"},
    {1, "国内电影", "/html/gndy/china/list_4_"},
    {2, "欧美电影", "/html/gndy/oumei/list_7_"},
    {3, "日韩电影", "/html/gndy/rihan/list_6_"},
    {4, "华语电视", "/html/tv/hytv/list_71_"},
    {5, "日韩电视", "/html/tv/rihantv/list_8_"},
    {6, "欧美电视", "/html/tv/oumeitv/list_9_"},
    {7, "综艺节目", "/html/zongyijiemu2009/list_89_"},
    {8, "动漫资源", "/html/dongman/list_16_"},
    {9, "游戏下载", "/html/game/list_19_"},
    {10, "1024电影", "/html/gndy/oumei/list_7_"},
    {-1, "", "/html/gndy/dyzz/list_23_"},
}};

std::span<const CategoryPath> CategoryBoxItems()
{
    return std::span(CategoryPaths).first(CategoryPaths.size() - 1);
}

bool IsCategoryIndex(int index)
{
    // With eleven box items, the valid indexes are -1 through 10.
    return index >= -1 && index < static_cast<int>(CategoryBoxItems().size());
}

std::string_view CategoryPathFor(int index)
{
    for (const auto& row : CategoryPaths) {
        if (row.index == index) {
            return row.path;
        }
    }
    throw std::out_of_range("category index out of range: " + std::to_string(index));
}

std::string ListPageUrl(const std::string& prefix, const std::string& page)
{
    // For example, "/html/gndy/dyzz/list_23_" with page "2" gives
    // "/html/gndy/dyzz/list_23_2.html".
    return prefix + page + ".html";
}

std::string SearchUrl(const std::string& keyword, const std::string& siteRoot)
{
    return siteRoot + "/plus/search.php?kwtype=0&keyword=" + EncodeKeyword(keyword);
}

std::string EncodeKeyword(const std::string& keyword)
{
    const std::string bytes = Utf8ToCp936(keyword);
    std::string encoded;
    // Three characters per byte is the most that a "%XX" escape takes.
    encoded.reserve(bytes.size() * 3);
    for (const unsigned char byte : bytes) {
        AppendPercentEncoded(encoded, byte);
    }
    return encoded;
}

}  // namespace quenlix
