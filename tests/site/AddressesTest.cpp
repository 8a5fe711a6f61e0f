#include "site/Addresses.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quenlix::test {
namespace {

TEST(CategoryPaths, EveryRowOfTheCategoryBox)
{
    const CategoryPath expected[] = {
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
    };
    ASSERT_EQ(CategoryPaths.size(), std::size(expected));
    for (std::size_t i = 0; i < CategoryPaths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CategoryPaths[i].index, expected[i].index);
        EXPECT_EQ(CategoryPaths[i].item, expected[i].item);
        EXPECT_EQ(CategoryPaths[i].path, expected[i].path);
        EXPECT_EQ(CategoryPathFor(expected[i].index), expected[i].path);
    }
}

TEST(CategoryPaths, IndexOutsideTheBoxIsRejected)
{
    EXPECT_THROW(CategoryPathFor(11), std::out_of_range);
    EXPECT_THROW(CategoryPathFor(-2), std::out_of_range);
}

TEST(ListPageUrl, JoinsPrefixAndPageTextVerbatim)
{
    const std::string prefix = "http://films.test" + std::string(CategoryPathFor(9));
    EXPECT_EQ(ListPageUrl(prefix, "1"), "http://films.test/html/game/list_19_1.html");
    EXPECT_EQ(ListPageUrl(prefix, "007"), "http://films.test/html/game/list_19_007.html");
}

TEST(SearchUrl, FixedQueryKeysThenTheEncodedKeyword)
{
    EXPECT_EQ(SearchUrl("a b", "http://127.0.0.1:9"), "http://127.0.0.1:9/plus/search.php?kwtype=0&keyword=%61%20%62");
    EXPECT_EQ(SearchUrl("x"), SiteRoot + "/plus/search.php?kwtype=0&keyword=%78");
}

TEST(EncodeKeyword, EveryCodePage936ByteEscapedInUpperCaseHex)
{
    const struct {
        std::string keyword;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"abc", "%61%62%63"},
        {"\t", "%09"},
        {" ", "%20"},
        {"a+b", "%61%2B%62"},
        {"电影", "%B5%E7%D3%B0"},
        {"€", "%80"},
        // Characters the code page cannot hold become "?", the text around them survives.
        {"a😀b", "%61%3F%62"},
        {"\xFF" "a", "%3F%61"},  // a byte that is not UTF-8 at all
    };
    for (const auto& [keyword, encoded] : cases) {
        SCOPED_TRACE(keyword);
        EXPECT_EQ(EncodeKeyword(keyword), encoded);
    }
}

}  // namespace
}  // namespace quenlix::test
