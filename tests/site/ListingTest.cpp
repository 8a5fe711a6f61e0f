#include "site/Listing.h"

#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "site/Errors.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/HostilePages.h"

namespace quenlix::test {
namespace {

const std::string kRoot = "http://films.test";

// One film block of a category page, in the site's markup; an empty field leaves its markup out.
std::string CategoryBlock(const std::string& path, const std::string& title, const std::string& date,
                          const std::string& intro)
{
    std::string block =
        "<table class=\"film\"><tr><td><a href=\"" + path + "\" class=\"ulink\">" + title + "</a></td></tr>\r\n";
    if (!date.empty()) {
        block += "<tr><td style=\"padding-left:3px\"><font color=\"#8F8C89\">日期：" + date + "</font></td></tr>\r\n";
    }
    if (!intro.empty()) {
        block += "<tr><td colspan=\"2\" style=\"padding-left:3px\">" + intro + "</td></tr>\r\n";
    }
    return block + "</table>\r\n";
}

void ExpectRow(const ListingRow& row, const std::string& title, const std::string& date, const std::string& intro,
               const std::optional<std::string>& link)
{
    EXPECT_EQ(row.title, title);
    EXPECT_EQ(row.date, date);
    EXPECT_EQ(row.intro, intro);
    EXPECT_EQ(row.link, link);
}

TEST(ListingTest, CategoryPageOfTwentyFiveFilms)
{
    const ListingResult result = ExtractCategoryPage(ReadFixtureWithCrLf("category-page.html"), kRoot);
    EXPECT_EQ(result.pageCount, 7);
    ASSERT_EQ(result.rows.size(), 25u);
    ExpectRow(result.rows[0], "2024年剧情《青山夜雨》HD国语中字", "2024-03-18",
              "◎译　　名　Night Rain on Green Hills ◎年　　代　2024 ◎产　　地　中国大陆 ◎类　　别　剧情",
              kRoot + "/html/gndy/dyzz/20240318/64390.html");
    ExpectRow(result.rows[24], "2023年剧情《远山的回声》BD国语中字", "2024-02-23",
              "◎译　　名　Echoes of Far Hills ◎年　　代　2023 ◎类　　别　剧情",
              kRoot + "/html/gndy/dyzz/20240223/64298.html");
    for (const ListingRow& row : result.rows) {
        EXPECT_EQ(row.title.find_first_of("\r\n<>"), std::string::npos) << row.title;
        EXPECT_EQ(row.intro.find_first_of("\r\n<>"), std::string::npos) << row.intro;
    }
}

TEST(ListingTest, CategoryRowsShowOnlyTheirOwnFieldsButTheFileNumberCarriesOver)
{
    const std::string page =
        CategoryBlock("/html/gndy/dyzz/20240105/64321.html", "第一部", "2024-01-05", "◎简介一") +
        // The title's "</a>" on the next line still ends it; date and intro are missing: they stay empty rather
        // than show the first film's.
        CategoryBlock("/html/gndy/dyzz/20240106/64400.html", "第二部\r\n", "", "") +
        // "xhtml": no "\d+\." anywhere, so the file number of the block before is used.
        CategoryBlock("/html/gndy/dyzz/20240107/64500xhtml", "第三部", "2024-01-07", "◎简介三");
    const ListingResult result = ExtractCategoryPage(page, kRoot);
    EXPECT_EQ(result.pageCount, std::nullopt);
    ASSERT_EQ(result.rows.size(), 3u);
    ExpectRow(result.rows[0], "第一部", "2024-01-05", "◎简介一", kRoot + "/html/gndy/dyzz/20240105/64321.html");
    ExpectRow(result.rows[1], "第二部", "", "", kRoot + "/html/gndy/dyzz/20240106/64400.html");
    ExpectRow(result.rows[2], "第三部", "2024-01-07", "◎简介三", kRoot + "/html/gndy/dyzz/20240107/64400.html");
}

TEST(ListingTest, CategoryLinkNumbers)
{
    struct Case {
        const char* what;
        std::string path;
        std::string link;
    };
    const std::vector<Case> cases = {
        {"leading zeros are dropped", "/html/gndy/dyzz/20240105/007.html", "/html/gndy/dyzz/20240105/7.html"},
        {"no file number in the first block gives 0", "/html/gndy/dyzz/20240105/64321xhtml",
         "/html/gndy/dyzz/20240105/0.html"},
        {"largest number that fits", "/html/gndy/dyzz/20240105/0002147483647.html",
         "/html/gndy/dyzz/20240105/2147483647.html"},
    };
    for (const auto& c : cases) {
        const ListingResult result = ExtractCategoryPage(CategoryBlock(c.path, "片名", "", ""), kRoot);
        ASSERT_EQ(result.rows.size(), 1u) << c.what;
        EXPECT_EQ(result.rows[0].link, kRoot + c.link) << c.what;
        // A first block without a date shows an empty one.
        EXPECT_EQ(result.rows[0].date, "") << c.what;
    }
}

TEST(ListingTest, PageCounts)
{
    struct Case {
        std::string page;
        std::optional<std::int32_t> count;
    };
    const std::vector<Case> cases = {
        {"共0页/0条记录", 0},      {"第1页 共007页", 7},     {"共2147483647页", 2147483647},
        {"共 3 页", std::nullopt}, {"共３页", std::nullopt},  // full-width digits are no count
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractCategoryPage(c.page, kRoot).pageCount, c.count) << c.page;
        EXPECT_EQ(ExtractSearchPage(c.page, kRoot).pageCount, c.count) << c.page;
        EXPECT_TRUE(ExtractCategoryPage(c.page, kRoot).rows.empty());
    }
}

TEST(ListingTest, NumbersPastInt32AreConversionErrors)
{
    EXPECT_THROW(ExtractCategoryPage("共2147483648页", kRoot), ConversionError);
    EXPECT_THROW(ExtractSearchPage("共99999999999999999999页", kRoot), ConversionError);
    EXPECT_THROW(ExtractCategoryPage(CategoryBlock("/html/gndy/dyzz/20240105/2147483648.html", "片名", "", ""), kRoot),
                 ConversionError);
}

TEST(ListingTest, SearchResultPage)
{
    const ListingResult result = ExtractSearchPage(ReadFixtureWithCrLf("search-page.html"), kRoot);
    EXPECT_EQ(result.pageCount, 1);
    ASSERT_EQ(result.rows.size(), 3u);
    // The keyword's highlight and the anchor markup go from the title; the intro runs up to the colour tag.
    ExpectRow(result.rows[0], "2024年动作《海港往事》BD粤语中字", "2024-03-17",
              "◎译　　名　Harbour Days ◎片　　名　海港往事 ◎年　　代　2024 ",
              kRoot + "/html/gndy/dyzz/20240317/64388.html");
    ExpectRow(result.rows[2], "《夜海港》第01-24集 国语中字", "2022-06-15", "◎译　　名　Night Harbour ◎集　　数　24 ",
              kRoot + "/html/tv/hytv/20220615/61234.html");
}

TEST(ListingTest, SearchRowsShowOnlyTheirOwnFields)
{
    // The second block has no date and no intro.
    const std::string page =
        "<a href='/html/gndy/dyzz/20240101/1.html'><font color='red'>词</font>一</a> ◎介绍一<font color='#8F8C89'>"
        "日期：2024-01-01</font> \r\n"
        "<a href='/html/gndy/dyzz/20240102/2.html'>第二部</a> 没有日期</font> \r\n";
    const ListingResult result = ExtractSearchPage(page, kRoot);
    ASSERT_EQ(result.rows.size(), 2u);
    ExpectRow(result.rows[0], "词一", "2024-01-01", "◎介绍一", kRoot + "/html/gndy/dyzz/20240101/1.html");
    ExpectRow(result.rows[1], "第二部", "", "", kRoot + "/html/gndy/dyzz/20240102/2.html");
}

// A title whose "</a>" stands on a later line of its block is read whole: each break and the spaces and tabs
// around it go, the markup goes as on one line; spaces away from a break stay.
TEST(ListingTest, TitlesBrokenOverLinesAreReadWhole)
{
    struct Case {
        const char* what;
        std::string title;  // as the page writes it between the opening and "</a>"
        std::string read;
    };
    const std::vector<Case> cases = {
        {"break before the closing tag", "《暗巷烟火》典藏版\r\n", "《暗巷烟火》典藏版"},
        {"indented closing tag", "《暗巷烟火》典藏版  \n\t\t  ", "《暗巷烟火》典藏版"},
        {"break inside the name", "2026年 《暗巷\r\n    烟火》 典藏版", "2026年 《暗巷烟火》 典藏版"},
        {"several lines",
         "a\n\nb\xE2\x80\xA8"
         "c\xC2\x85"
         "d\ve\ff",
         "abcdef"},
        {"near-breaks stay",
         "a\xC2\xB7"
         "b\xE2\x80\xA6"
         "c",
         "a\xC2\xB7"
         "b\xE2\x80\xA6"
         "c"},
        {"only a break", "\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ListingResult category =
            ExtractCategoryPage(CategoryBlock("/html/gndy/dyzz/20240101/1.html", c.title, "2024-01-01", "简介"), kRoot);
        ASSERT_EQ(category.rows.size(), 1u);
        EXPECT_EQ(category.rows[0].title, c.read);
        EXPECT_EQ(category.rows[0].date, "2024-01-01");

        const ListingResult search =
            ExtractSearchPage("<a href='/html/gndy/dyzz/20240101/1.html'><font color='red'>" + c.title +
                                  "</font></a> ◎简介<font color='#8F8C89'>2024-01-01</font> \r\n",
                              kRoot);
        ASSERT_EQ(search.rows.size(), 1u);
        EXPECT_EQ(search.rows[0].title, c.read);
    }
    // The title ends at the first "</a>" of its block, on whatever line; without one the block has no title.
    const ListingResult two = ExtractCategoryPage(
        CategoryBlock("/html/gndy/dyzz/20240101/1.html", "甲\n</a>乙", "", "") + "<a href=\"/x\" class=\"ulink\">丙",
        kRoot);
    ASSERT_EQ(two.rows.size(), 1u);
    EXPECT_EQ(two.rows[0].title, "甲");
    const ListingResult open =
        ExtractCategoryPage("<a href=\"/html/gndy/dyzz/20240101/1.html\" class=\"ulink\">甲\r\n</td></table>", kRoot);
    ASSERT_EQ(open.rows.size(), 1u);
    EXPECT_EQ(open.rows[0].title, "");
}

TEST(ListingTest, HostilePagesGiveExactlyTheirRowsAtAnySize)
{
    // What a plain search finds on each shape; the bounded searches must find the same at every size.
    struct Expected {
        std::size_t rows;
        std::string title, date, intro, link;
    };
    const std::string link1 = kRoot + "/html/gndy/dyzz/20240101/1.html";
    const std::vector<Expected> expected = {
        {0, "", "", "", ""},
        {0, "", "", "", ""},
        {1, "", "", "", link1},
        {1, "片名", "", "", link1},
        {1, "", "", "", link1},
        {1, "片名", "", "", link1},
        {1, "片名", "", "", kRoot + "/html/gndy/dyzz/20240101/2.html"},
        {1, "片名", "2024-01-01", "", link1},
    };
    const auto pages = HostilePages();
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (const std::size_t bytes : {std::size_t{2000}, std::size_t{1536} * 1024}) {
            const std::string page = Grow(pages[i], bytes);
            const ListingResult result =
                pages[i].kind == PageKind::Category ? ExtractCategoryPage(page, kRoot) : ExtractSearchPage(page, kRoot);
            SCOPED_TRACE(std::string(pages[i].name) + " at " + std::to_string(bytes) + " bytes");
            EXPECT_EQ(result.pageCount, std::nullopt);
            ASSERT_EQ(result.rows.size(), expected[i].rows);
            if (expected[i].rows == 1) {
                ExpectRow(result.rows[0], expected[i].title, expected[i].date, expected[i].intro, expected[i].link);
            }
        }
    }
}

TEST(ListingTest, LargePageOfWellFormedBlocksGivesEveryRow)
{
    const std::string page = ManyFilmsCategoryPage(2000, 768);
    ASSERT_GE(page.size(), std::size_t{1500} * 1000);
    const ListingResult result = ExtractCategoryPage(page, kRoot);
    EXPECT_EQ(result.pageCount, 1);
    ASSERT_EQ(result.rows.size(), 2000u);
    for (std::size_t i : {std::size_t{0}, std::size_t{999}, std::size_t{1999}}) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(result.rows[i].title, "影片" + n);
        EXPECT_EQ(result.rows[i].link, kRoot + "/html/gndy/dyzz/20240101/" + n + ".html");
        EXPECT_EQ(result.rows[i].date, "2024-01-01");
        EXPECT_EQ(result.rows[i].intro.rfind("◎简介　剧情", 0), 0u);
    }
}

TEST(ListingTest, PageThatIsNotValidUtf8HasNoRowsAndNoCount)
{
    // As with FirstMatch and AllMatches: one invalid byte anywhere and nothing matches.
    const std::string page = ReadFixtureWithCrLf("category-page.html") + "\xED\xA0\x80";
    const ListingResult category = ExtractCategoryPage(page, kRoot);
    EXPECT_EQ(category.pageCount, std::nullopt);
    EXPECT_TRUE(category.rows.empty());
    EXPECT_TRUE(ExtractSearchPage(ReadFixtureWithCrLf("search-page.html") + "\xFF", kRoot).rows.empty());
}

TEST(ListingTest, StoppedExtractionThrowsCancelled)
{
    std::stop_source source;
    source.request_stop();
    const std::string category = ReadFixtureWithCrLf("category-page.html");
    EXPECT_THROW(ExtractCategoryPage(category, kRoot, source.get_token()), Cancelled);
    EXPECT_THROW(ExtractSearchPage(ReadFixtureWithCrLf("search-page.html"), kRoot, source.get_token()), Cancelled);
    // A stop that never comes changes nothing.
    EXPECT_EQ(ExtractCategoryPage(category, kRoot, std::stop_source().get_token()).rows.size(), 25u);
}

TEST(ListingTest, StopRequestedDuringExtractionEndsItBetweenBlocks)
{
    // Stopped from another thread while a page of 2000 blocks is read: it ends early with Cancelled, never with
    // a partial result presented as whole.
    const std::string page = ManyFilmsCategoryPage(2000, 768);
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::stop_source source;
        std::jthread stopper([&source] { source.request_stop(); });
        try {
            const ListingResult result = ExtractCategoryPage(page, kRoot, source.get_token());
            EXPECT_EQ(result.rows.size(), 2000u) << "finished before the stop arrived: then whole";
        } catch (const Cancelled&) {
        }
    }
}

}  // namespace
}  // namespace quenlix::test
