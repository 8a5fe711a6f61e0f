#include "site/Addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string_view>

namespace quenlix::test {
namespace {

using ::testing::MatchesRegex;

// What every row of the one category table must hold, whatever categories it lists.
TEST(CategoryPaths, BoxItemsInOrderThenTheUnselectedRow)
{
    const auto items = CategoryBoxItems();
    ASSERT_EQ(items.size() + 1, CategoryPaths.size());
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].index, static_cast<int>(i));
        EXPECT_TRUE(names.insert(items[i].item).second) << "a name the box shows twice";
        EXPECT_FALSE(items[i].item.empty());
        // A list page is prefix + page number + ".html": the prefix is a site path ending in "list_N_".
        EXPECT_THAT(std::string(items[i].path), MatchesRegex("/html/[a-z0-9/]+/list_[0-9]+_"));
        EXPECT_EQ(CategoryPathFor(items[i].index), items[i].path);
        EXPECT_TRUE(IsCategoryIndex(items[i].index));
    }
    // No item selected lists what the first item lists.
    const CategoryPath& unselected = CategoryPaths.back();
    EXPECT_EQ(unselected.index, -1);
    EXPECT_EQ(unselected.item, "");
    EXPECT_EQ(CategoryPathFor(-1), items[0].path);
}

TEST(CategoryPaths, SpotChecksAgainstTheSiteAddresses)
{
    EXPECT_EQ(CategoryBoxItems().size(), 11u);
    EXPECT_EQ(CategoryPaths[0].item, "最新电影");
    EXPECT_EQ(CategoryPathFor(0), "/html/gndy/dyzz/list_23_");
    EXPECT_EQ(CategoryPaths[1].item, "国内电影");
    EXPECT_EQ(CategoryPathFor(1), "/html/gndy/china/list_4_");
    EXPECT_EQ(CategoryPathFor(4), "/html/tv/hytv/list_71_");
    EXPECT_EQ(CategoryPathFor(7), "/html/zongyijiemu2009/list_89_");
    EXPECT_EQ(CategoryPaths[10].item, "1024电影");
    EXPECT_EQ(CategoryPathFor(10), "/html/gndy/oumei/list_7_");  // the same list as 欧美电影
    EXPECT_EQ(CategoryPathFor(2), CategoryPathFor(10));
}

TEST(CategoryPaths, IndexOutsideTheBoxIsRejected)
{
    const int pastTheEnd = static_cast<int>(CategoryBoxItems().size());
    EXPECT_FALSE(IsCategoryIndex(pastTheEnd));
    EXPECT_FALSE(IsCategoryIndex(-2));
    EXPECT_THROW(CategoryPathFor(pastTheEnd), std::out_of_range);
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
        {"\xFF"
         "a",
         "%3F%61"},  // a byte that is not UTF-8 at all
    };
    for (const auto& [keyword, encoded] : cases) {
        SCOPED_TRACE(keyword);
        EXPECT_EQ(EncodeKeyword(keyword), encoded);
    }
}

}  // namespace
}  // namespace quenlix::test
