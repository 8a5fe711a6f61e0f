// The bundled demo site, started as the real program and read through the real site client: what the window
// shows from it must come out of its pages exactly as from the film site.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "site/Addresses.h"
#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/FilmFields.h"
#include "site/FtpLinks.h"
#include "site/Listing.h"
#include "site/SearchPages.h"
#include "tests/support/DownloadServers.h"

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;

// The demo site as a child process, by default with the real site's oddities. The destructor stops it.
class DemoSiteProcess {
public:
    explicit DemoSiteProcess(const std::vector<std::string>& args = {"--quirks"})
        : process_(Command({QUENLIX_DEMO_SITE_PATH, "--port", "0"}, args))
    {
        const std::string line = process_.readLine(10s);
        const std::string prefix = "listening on http://127.0.0.1:";
        // rfind(prefix, 0) == 0 is a starts-with test: it only looks for the prefix at position 0.
        if (line.rfind(prefix, 0) != 0) {
            throw std::runtime_error("demo site did not announce its port: \"" + line + "\"");
        }
        root_ = "http://127.0.0.1:" + line.substr(prefix.size());
    }

    // Runs the program with exactly these arguments to its end; gives its exit status and first output line.
    static std::pair<int, std::string> RunToEnd(const std::vector<std::string>& args)
    {
        // Unlike the constructor, no "--port 0" is added. The first line is read before waiting,
        // so a message printed before exit is kept.
        ChildProcess process(Command({QUENLIX_DEMO_SITE_PATH}, args));
        std::string line = process.readLine(10s);
        return {process.waitForExit(10s), line};
    }

    const std::string& root() const { return root_; }

    // SIGTERM, then the exit status (-1 when it did not end in time).
    int stop()
    {
        ::kill(process_.pid(), SIGTERM);
        return process_.waitForExit(5s);
    }

private:
    // Program is taken by value, so args are appended to a copy of the fixed part.
    static std::vector<std::string> Command(std::vector<std::string> program, const std::vector<std::string>& args)
    {
        program.insert(program.end(), args.begin(), args.end());
        return program;
    }

    ChildProcess process_;
    std::string root_;
};

// The path prefix ends just before the page number, e.g. "/html/game/list_19_". ListPageUrl
// completes it from the page as text.
std::string ListUrl(const DemoSiteProcess& site, std::string_view pathPrefix, int page)
{
    return ListPageUrl(site.root() + std::string(pathPrefix), std::to_string(page));
}

// The root is passed to the parser, and the tests expect each row's link to start with root +
// "/html/".
ListingResult ListPage(const DemoSiteProcess& site, std::string_view pathPrefix, int page)
{
    return ExtractCategoryPage(FetchPage(ListUrl(site, pathPrefix, page)), site.root());
}

// Gives the FetchError's status code, or 200 when the fetch succeeds. Exceptions of any other type
// are not caught.
int StatusOfFailedFetch(const std::string& url)
{
    try {
        FetchPage(url);
    } catch (const FetchError& error) {
        return error.statusCode();
    }
    return 200;
}

constexpr std::string_view kGameList = "/html/game/list_19_";
constexpr std::string_view kLatestList = "/html/gndy/dyzz/list_23_";

// For each distinct list: page 1 has a page count of at least 2 and 25 rows, each with its own
// link under the root and a non-empty intro. The last page has the same count and 1 to 24 rows.
// One page past it gives 404.
TEST(DemoSite, EveryCategoryHasFullPagesAPageCountAndAShorterLastPage)
{
    DemoSiteProcess site;
    std::set<std::string_view> seen;
    for (const auto& category : CategoryPaths) {
        // insert().second is false for a path already seen, so each shared list is read once.
        if (!seen.insert(category.path).second) {
            continue;  // two box items share a list
        }
        SCOPED_TRACE(std::string(category.path));
        const ListingResult first = ListPage(site, category.path, 1);
        ASSERT_TRUE(first.pageCount.has_value());
        EXPECT_GE(*first.pageCount, 2);
        ASSERT_EQ(first.rows.size(), 25u);
        std::set<std::string> links;
        for (const auto& row : first.rows) {
            ASSERT_TRUE(row.link.has_value());
            EXPECT_EQ(row.link->rfind(site.root() + "/html/", 0), 0u) << *row.link;
            links.insert(*row.link);
            EXPECT_FALSE(row.intro.empty());
        }
        EXPECT_EQ(links.size(), 25u) << "every film has its own detail page";

        // Reading the last page by the count from page 1 checks both that the count is right and
        // that the last page is shorter.
        const ListingResult last = ListPage(site, category.path, *first.pageCount);
        EXPECT_EQ(last.pageCount, first.pageCount);
        EXPECT_GE(last.rows.size(), 1u);
        EXPECT_LT(last.rows.size(), 25u);
        EXPECT_EQ(StatusOfFailedFetch(ListUrl(site, category.path, *first.pageCount + 1)), 404);
    }
    EXPECT_EQ(site.stop(), 0) << "SIGTERM stops the site cleanly";
}

// Indexes are zero-based: rows[7] is the 8th film and rows[16] the 17th.
TEST(DemoSite, RowsWithABrokenTitleReadWholeAndWithoutADateShowItEmpty)
{
    // The catalogue breaks the 8th title's line before its "</a>" and leaves the 17th film without a date.
    DemoSiteProcess site;
    const ListingResult page = ListPage(site, kGameList, 1);
    ASSERT_EQ(page.rows.size(), 25u);
    EXPECT_EQ(page.rows[7].title, "《暗巷烟火》典藏版");
    EXPECT_FALSE(page.rows[6].title.empty());
    // Distinct links and non-empty neighbouring titles show the broken line was not merged with
    // the row before or after it.
    EXPECT_NE(page.rows[7].link, page.rows[6].link);
    EXPECT_FALSE(page.rows[8].title.empty());
    EXPECT_EQ(page.rows[16].date, "");
    EXPECT_FALSE(page.rows[15].date.empty());
    EXPECT_FALSE(page.rows[16].intro.empty());
}

// The same sweep runs on the site without and with "--quirks". Broken titles and undated films
// must appear only with quirks, and no row may lose its title in either mode.
TEST(DemoSite, ListsReadCleanByDefaultAndShowTheOdditiesWithQuirks)
{
    struct Case {
        std::vector<std::string> args;
        bool odd;
    };
    for (const Case& c : {Case{{}, false}, Case{{"--quirks"}, true}}) {
        SCOPED_TRACE(c.odd ? "--quirks" : "default");
        DemoSiteProcess site(c.args);
        std::size_t untitledFilms = 0;
        std::size_t brokenTitles = 0;
        std::size_t undatedFilms = 0;
        std::set<std::string_view> seen;
        for (const auto& category : CategoryPaths) {
            if (!seen.insert(category.path).second) {
                continue;
            }
            // A page one without a page count is still read as one page.
            const int pageCount = ListPage(site, category.path, 1).pageCount.value_or(1);
            for (int page = 1; page <= pageCount; ++page) {
                const std::string html = FetchPage(ListUrl(site, category.path, page));
                const ListingResult listing = ExtractCategoryPage(html, site.root());
                for (const ListingRow& row : listing.rows) {
                    untitledFilms += row.title.empty() ? 1 : 0;
                }
                // Counts pages, not rows, holding a line break right before "</a>".
                brokenTitles += html.find("\n</a>") != std::string::npos ? 1 : 0;
                // A film without its date line shows an empty date in the window.
                std::size_t dateLines = 0;
                // Each "更新：" is a film's date line. The search resumes one byte past the match so
                // every occurrence is counted.
                for (std::size_t at = html.find("更新："); at != std::string::npos; at = html.find("更新：", at + 1)) {
                    ++dateLines;
                }
                // Rows minus date lines is the number of films on the page without a date. For
                // example, 25 rows with 24 date lines adds 1.
                undatedFilms += listing.rows.size() - dateLines;
            }
        }
        // A title broken over lines still reads whole.
        EXPECT_EQ(brokenTitles > 0, c.odd) << brokenTitles;
        EXPECT_EQ(untitledFilms, 0u);
        EXPECT_EQ(undatedFilms > 0, c.odd) << undatedFilms;
        // With quirks, the latest list puts a category anchor before each film's. The rows read
        // must still be 25, one per film and none per category.
        const std::string latest = FetchPage(ListUrl(site, kLatestList, 1));
        EXPECT_EQ(latest.find("index.html\" class=\"ulink\">[") != std::string::npos, c.odd)
            << "a category anchor before each film's";
        EXPECT_EQ(ExtractCategoryPage(latest, site.root()).rows.size(), 25u);
    }
}

// Page 3 must arrive with the gzip header bytes 1F 8B 08 in its raw body, while page 2 must not.
// The parsed page 3 must still give 25 rows and a page count, so the client decodes it.
TEST(DemoSite, EveryThirdListPageComesGzippedUnaskedAndDecodesWithOrWithoutQuirks)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--quirks"}}) {
        DemoSiteProcess site(args);
        const std::string bytes = FetchBytes(ListUrl(site, kLatestList, 3));
        // Asserted first so that the three-byte compare reads real bytes.
        ASSERT_GE(bytes.size(), 3u);
        EXPECT_EQ(bytes.substr(0, 3), std::string("\x1F\x8B\x08", 3));
        const ListingResult page = ListPage(site, kLatestList, 3);
        EXPECT_EQ(page.rows.size(), 25u);
        EXPECT_TRUE(page.pageCount.has_value());
        EXPECT_NE(FetchBytes(ListUrl(site, kLatestList, 2)).substr(0, 2), std::string("\x1F\x8B", 2));
    }
}

// The keyword is cut from a real film's title, so at least that film must be found. Every result
// must contain the keyword, carry no markup, have an intro starting with "◎" and a ten-character
// date.
TEST(DemoSite, SearchMatchesTitlesByTheirGbkKeywordAndMarksNothingElse)
{
    DemoSiteProcess site;
    const ListingRow film = ListPage(site, "/html/gndy/china/list_4_", 1).rows.at(0);
    // The two Chinese characters after "《": six UTF-8 bytes, four escapes on the wire.
    const std::size_t open = film.title.find("《");
    ASSERT_NE(open, std::string::npos);
    // Six bytes are the two characters named above, each three bytes in UTF-8.
    const std::string keyword = film.title.substr(open + std::string("《").size(), 6);

    const ListingResult found = ExtractSearchPage(FetchPage(SearchUrl(keyword, site.root())), site.root());
    ASSERT_FALSE(found.rows.empty());
    ASSERT_TRUE(found.pageCount.has_value());
    bool filmFound = false;
    for (const auto& row : found.rows) {
        EXPECT_NE(row.title.find(keyword), std::string::npos) << row.title;
        EXPECT_EQ(row.title.find('<'), std::string::npos) << "markup left in " << row.title;
        EXPECT_EQ(row.intro.rfind("◎", 0), 0u) << row.intro;
        EXPECT_EQ(row.date.size(), 10u) << row.date;
        filmFound = filmFound || row.link == film.link;
    }
    EXPECT_TRUE(filmFound) << "the film the keyword came from is among the results";
    const auto same = [&](const ListingRow& row) { return row.link == film.link; };
    const auto match = std::find_if(found.rows.begin(), found.rows.end(), same);
    ASSERT_NE(match, found.rows.end());
    EXPECT_EQ(match->title, film.title);
    EXPECT_EQ(match->date, film.date);
    // The search page gives the same title and date as the list, and the same intro with "◎" in
    // front.
    EXPECT_EQ(match->intro, "◎" + film.intro);
}

// Page 1 of the "2026年" search gives 25 rows and at least three pages. The pager read from it must
// agree on that count.
TEST(DemoSite, SearchResultsTurnPageByPageThroughThePagersAnchors)
{
    DemoSiteProcess site;
    const std::string first = FetchPage(SearchUrl("2026年", site.root()));
    const ListingResult one = ExtractSearchPage(first, site.root());
    EXPECT_EQ(one.rows.size(), 25u);
    ASSERT_TRUE(one.pageCount.has_value());
    ASSERT_GE(*one.pageCount, 3);
    const SearchPages pages = SearchPages::Read(first, 1, site.root());
    ASSERT_TRUE(pages.turnable());
    EXPECT_EQ(pages.count(), *one.pageCount);

    // Every page of the result once: the same count on each, full pages but the last, no film twice.
    std::set<std::string> links;
    // Every page is fetched through the address the first page's pager gives for it.
    for (std::int32_t n = 1; n <= pages.count(); ++n) {
        SCOPED_TRACE(n);
        const std::string text = FetchPage(*pages.address(n));
        const ListingResult page = ExtractSearchPage(text, site.root());
        EXPECT_EQ(page.pageCount, pages.count());
        // Only the last page may have fewer than 25 rows.
        EXPECT_EQ(page.rows.size() == 25u, n < pages.count()) << page.rows.size();
        for (const ListingRow& row : page.rows) {
            EXPECT_NE(row.title.find("2026年"), std::string::npos) << row.title;
            // The set rejects any link seen on an earlier page. value_or("") lets one link-less
            // row count once without dereferencing an empty optional.
            EXPECT_TRUE(links.insert(row.link.value_or("")).second) << *row.link;
        }
        // A later page's own pager leads on as well, from 首页 and 上一页 too.
        const SearchPages again = SearchPages::Read(text, n, site.root());
        EXPECT_EQ(again.address(1), pages.address(1));
        EXPECT_EQ(again.address(pages.count()), pages.address(pages.count()));
    }
    EXPECT_GT(links.size(), 25u * 2);

    // A keyword matching nothing gives no rows and no page count, not a count of zero.
    const ListingResult none = ExtractSearchPage(FetchPage(SearchUrl("没有这部片子", site.root())), site.root());
    EXPECT_TRUE(none.rows.empty());
    EXPECT_FALSE(none.pageCount.has_value());
}

TEST(DemoSite, DetailPagesGiveOnlyTheirQuotedFtpAddresses)
{
    DemoSiteProcess site;
    const ListingResult page = ListPage(site, kLatestList, 1);
    ASSERT_GE(page.rows.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {  // enough films for every link count and for gzipped pages
        const std::string& link = page.rows[i].link.value();
        SCOPED_TRACE(link);
        const std::string text = ExtractFtpLinks(FetchPage(link));
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
        std::size_t lines = 0;
        // Splits on CRLF. Since the text ends with CRLF, the last find succeeds, and start lands
        // exactly on the size, ending the loop.
        for (std::size_t start = 0; start < text.size(); ++lines) {
            const std::size_t end = text.find("\r\n", start);
            const std::string address = text.substr(start, end - start);
            EXPECT_EQ(address.rfind("ftp://", 0), 0u) << address;
            EXPECT_NE(address.find(".quenlix.example"), std::string::npos) << address;
            EXPECT_EQ(address.find("spare"), std::string::npos) << "single-quoted decoy taken";
            start = end + 2;
        }
        EXPECT_GE(lines, 1u);
        EXPECT_LE(lines, 3u);
    }
    // An address of the right shape that no listing gave is not a page.
    std::string moved = page.rows[0].link.value();
    // Six characters replace "/dyzz/", giving the same detail page name under "/china/". That
    // address must give 404.
    moved.replace(moved.find("/dyzz/"), 6, "/china/");
    EXPECT_EQ(StatusOfFailedFetch(moved), 404) << moved;
}

// The labels must appear in exactly this order, each with a non-empty value.
TEST(DemoSite, DetailPagesCarryLabelledFieldsEndingAtTheDownloadSection)
{
    DemoSiteProcess site;
    const ListingResult page = ListPage(site, kLatestList, 1);
    ASSERT_FALSE(page.rows.empty());
    const std::vector<FilmField> fields = ReadFilmFields(FetchPage(page.rows[0].link.value()));
    std::vector<std::string> labels;
    for (const FilmField& field : fields) {
        labels.push_back(field.label);
        EXPECT_FALSE(field.value.empty()) << field.label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"译名", "片名", "年代", "产地", "类别", "语言", "字幕", "上映日期",
                                                "豆瓣评分", "片长", "导演", "主演", "简介"}));
    // fields[11] is 主演. Two line breaks mean three actors, one per line.
    EXPECT_EQ(std::count(fields[11].value.begin(), fields[11].value.end(), '\n'), 2) << "three actors, one a line";
    // The listing's intro ends with the 简介 value, so the detail page's last field stops before the
    // download section.
    EXPECT_TRUE(page.rows[0].intro.ends_with(fields.back().value))
        << fields.back().value << ": the intro ends before the download section";
}

TEST(DemoSite, VersionPageAnnouncesTheChosenVersion)
{
    struct Case {
        std::vector<std::string> args;
        std::string announcement;
    };
    for (const Case& c : {Case{{}, "Quenlix|1.1.0.0|"}, Case{{"--announce", "1.0.9.9"}, "Quenlix|1.0.9.9|"}}) {
        DemoSiteProcess site(c.args);
        const std::string page = FetchText(site.root() + "/version.html");
        EXPECT_NE(page.find(c.announcement), std::string::npos) << page;
        EXPECT_NE(FetchPage(site.root() + "/update.html").find("Quenlix"), std::string::npos);
        EXPECT_FALSE(FetchPage(site.root() + "/maker.html").empty());
        EXPECT_FALSE(FetchPage(site.root() + "/").empty());
    }
}

TEST(DemoSite, LogsEveryRequestAsSentOneLineEach)
{
    // The process id in the name keeps concurrent test runs from sharing a log. The file is
    // removed before the site starts and after it is read.
    const auto logPath = std::filesystem::temp_directory_path() / ("demo-site-log-" + std::to_string(::getpid()));
    std::filesystem::remove(logPath);
    {
        DemoSiteProcess site({"--log", logPath.string()});
        FetchText(site.root() + "/version.html");
        FetchPage(SearchUrl("星", site.root()));
        EXPECT_EQ(StatusOfFailedFetch(site.root() + "/html/nowhere.html"), 404);
        EXPECT_EQ(site.stop(), 0);
    }
    std::ifstream file(logPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    std::filesystem::remove(logPath);
    // The keyword stays as the client encoded it (GBK, percent-escaped), so a reader can tell what was sent.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"GET /version.html 200", "GET /plus/search.php?kwtype=0&keyword=%D0%C7 200",
                                        "GET /html/nowhere.html 404"}));
}

TEST(DemoSite, RefusesBadArgumentsAndATakenPort)
{
    DemoSiteProcess running;
    // The port is what follows the last ':' of the running site's root.
    const std::string port = running.root().substr(running.root().rfind(':') + 1);
    const auto [takenStatus, takenMessage] = DemoSiteProcess::RunToEnd({"--port", port});
    // A second site on a port already in use exits with status 1, and its first line says "cannot
    // listen".
    EXPECT_EQ(takenStatus, 1);
    EXPECT_NE(takenMessage.find("cannot listen"), std::string::npos) << takenMessage;

    // Status 2 for each: a non-numeric port, a port above 65535, "--port" without a value, an
    // unknown option, and a log file in a folder that does not exist.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--port", "http"},
                                                                  {"--port", "70000"},
                                                                  {"--port"},
                                                                  {"--colour"},
                                                                  {"--log", "/nonexistent/folder/site.log"}}) {
        EXPECT_EQ(DemoSiteProcess::RunToEnd(args).first, 2) << args.back();
    }
    EXPECT_EQ(DemoSiteProcess::RunToEnd({"--help"}).first, 0);
}

}  // namespace
}  // namespace quenlix::test
