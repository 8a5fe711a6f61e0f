/*
 * Tests the film library, a SQLite file that records listings, detail fields, copies and sends,
 * and answers substring searches over them. Each test opens a library in its own temporary folder
 * through OpenFine, records films, calls flush so the records reach the file, then queries search,
 * marksFor, sentAt or stats. Films wait in an unindexed table until a batch has gathered, so many
 * tests repeat for several batch sizes, and search must answer the same way for each. Other tests
 * cover upgrading a first-version file, refusing a newer one, setting a damaged file aside, file
 * permissions and clearing.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/FilmLibrary.h"
#include "library/Sqlite.h"

namespace quenlix::library {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Makes a fresh folder under /tmp and removes it with all its contents when the test ends. Copying
// is deleted, so two objects never remove the same folder.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/quenlix-library-test-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable array
        // rather than a string literal.
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Opens a library and records a test failure if the open reported a problem or moved the file
// aside. The batch defaults to the program's own kIndexBatch.
std::unique_ptr<FilmLibrary> OpenFine(const fs::path& path, std::size_t indexBatch = kIndexBatch)
{
    LibraryOpening opening = FilmLibrary::Open(path.string(), indexBatch);
    EXPECT_FALSE(opening.problem) << opening.detail;
    EXPECT_FALSE(opening.movedAsideTo);
    return std::move(opening.library);
}

ListingRow Row(const std::string& title, const std::string& intro, const std::string& link,
               const std::string& date = "2026-12-01")
{
    // ListingRow takes title, date, intro, link, an order that differs from this helper's
    // parameters.
    return {title, date, intro, link};
}

std::vector<std::string> Titles(const std::vector<FilmRecord>& films)
{
    std::vector<std::string> titles;
    for (const FilmRecord& film : films) {
        titles.push_back(film.title);
    }
    return titles;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The source most listings are recorded under; its name comes back as a film's category.
const ListingSource kNewest{ListingSource::Kind::Category, "最新电影"};

// Five films, recorded oldest first; results come newest first.
void RecordSearchFilms(FilmLibrary& library)
{
    // Each film goes in through its own call, so the five are recorded in a known order, from
    // oldest to newest.
    library.recordListing(kNewest,
                          {Row("2026年科幻片《流浪星球》BD中英双字", "宇航员在星际间流浪。", "http://h/1.html")});
    library.recordListing(
        kNewest, {Row("2025年喜剧片《夜雨孤影》HD国语中字", "江南小镇的退休警探收到一封信。", "http://h/2.html")});
    library.recordListing(kNewest, {Row("The Matrix Reloaded 4K", "Neo returns. 1080P", "http://h/3.html")});
    library.recordListing(kNewest, {Row("符号片《\"AND\" NEAR(星*)》", "引号 'quoted' 文本", "http://h/4.html")});
    library.recordListing(kNewest, {Row("普通电影", "只在简介里的海底秘境，底海", "http://h/5.html")});
    // flush makes sure every record has reached the file before the searches run.
    library.flush();
}

// The table of queries and the films they find, newest first, over RecordSearchFilms.
void ExpectSearchCases(FilmLibrary& library)
{
    const std::string a = "2026年科幻片《流浪星球》BD中英双字";
    const std::string b = "2025年喜剧片《夜雨孤影》HD国语中字";
    const std::string c = "The Matrix Reloaded 4K";
    const std::string d = "符号片《\"AND\" NEAR(星*)》";
    const std::string e = "普通电影";
    // Each query must return exactly these titles in this order. For example, "20" finds b, then
    // a, through the years at the start of their titles, and "星" finds d's title before a's, as d
    // was recorded later.
    const struct {
        std::string query;
        std::vector<std::string> titles;
    } cases[] = {
        {"星", {d, a}},     // one Chinese character, in titles and intros
        {"流浪", {a}},      // two
        {"夜雨孤", {b}},    // three
        {"流浪星", {a}},    // three across a word
        {"星球大战", {}},   // a longer text that is only partly there
        {"Matrix", {c}},    // a Latin word
        {"matrix", {c}},    // in any case
        {"4k", {c}},        // two Latin characters
        {"1080", {c}},      // digits
        {"20", {b, a}},     // two digits
        {"2026年", {a}},    // mixed
        {"BD中英", {a}},    // mixed
        {"底", {e}},        // only in an intro, one character
        {"海底", {e}},      // two
        {"海底秘境", {e}},  // four
        {"字宇", {}},       // the end of a title and the start of its intro are not one text
        {"\"AND\"", {d}},   // query syntax is searched for as written
        {"AND", {d}},
        {"OR", {}},
        {"NEAR(", {d}},
        {"星*", {d}},
        {"*", {d}},
        {"(", {d}},
        {"\"", {d}},
        {"'quoted'", {d}},
        {"\"AND\" NEAR(星*)", {d}},
        {std::string("a\0b", 3), {}},  // no film text holds a NUL
        {"\xE6\x98", {}},              // a broken character
        {"", {e, d, c, b, a}},         // nothing: every film, newest first
    };
    for (const auto& [query, titles] : cases) {
        EXPECT_THAT(Titles(library.search({query})), ElementsAreArray(titles)) << "query: " << query;
    }
}

// New films wait outside the search index until a batch has gathered: every film in the index (batch 1), the first
// three in it and the last two waiting (3), or all waiting (the program's batch).
constexpr std::size_t kIndexBatches[] = {1, 3, kIndexBatch};

// A fresh folder for each batch size keeps a run from seeing the previous run's films.
TEST(FilmLibraryTest, SearchAnswersEveryLengthAndTakesQueryTextAsWritten)
{
    for (const std::size_t batch : kIndexBatches) {
        SCOPED_TRACE("index batch " + std::to_string(batch));
        TempFolder folder;
        auto library = OpenFine(folder / "library.sqlite3", batch);
        RecordSearchFilms(*library);
        ExpectSearchCases(*library);
    }
}

TEST(FilmLibraryTest, WaitingFilmsGoIntoTheIndexTogetherWithTheTextTheyHaveThen)
{
    TempFolder folder;
    const fs::path path = folder / "library.sqlite3";
    auto library = OpenFine(path, 3);
    // Counts the rows in the unindexed table through a second connection, so the count is what the
    // file holds after flush.
    const auto waiting = [&] {
        Connection check(path.string(), false);
        Statement count = check.prepare("SELECT count(*) FROM unindexed");
        count.step();
        return count.integer(0);
    };
    library->recordListing(kNewest, {Row("旧的片名", "", "http://h/1"), Row("甲", "", "http://h/2")});
    library->recordListing(kNewest, {Row("新的片名", "", "http://h/1")});
    library->recordDetails("http://h/2", {{"导演", "张艺谋"}});
    library->flush();
    EXPECT_EQ(waiting(), 2);
    // A waiting film is still found, and by its newest title.
    EXPECT_THAT(Titles(library->search({"新的"})), ElementsAre("新的片名"));

    // A third film makes a batch of three, so all three go into the index together and none wait.
    library->recordListing(kNewest, {Row("乙", "", "http://h/3")});
    library->flush();
    EXPECT_EQ(waiting(), 0);
    // The old title was replaced before the film was indexed, so it finds nothing.
    EXPECT_THAT(library->search({"旧"}), IsEmpty());
    EXPECT_THAT(Titles(library->search({"新的"})), ElementsAre("新的片名"));
    // "片" finds only 新的片名, since 甲 and 乙 contain no 片.
    EXPECT_THAT(Titles(library->search({"片"})), ElementsAre("新的片名"));
    // Details given while waiting went in with the film, and come out again when replaced.
    EXPECT_THAT(Titles(library->search({"艺谋"})), ElementsAre("甲"));
    // Replacing the details of an indexed film takes the old text out of the index as well.
    library->recordDetails("http://h/2", {{"导演", "陈凯歌"}});
    library->flush();
    EXPECT_THAT(library->search({"艺谋"}), IsEmpty());
    EXPECT_THAT(Titles(library->search({"凯歌"})), ElementsAre("甲"));

    // Films left waiting by an earlier session go in with the next batch.
    library->recordListing(kNewest, {Row("丙", "", "http://h/4")});
    // Resetting closes the library with 丙 still waiting in the file. The reopened library counts
    // it toward the next batch, and 丁 and 戊 bring that batch to three.
    library.reset();
    library = OpenFine(path, 3);
    library->recordListing(kNewest, {Row("丁", "", "http://h/5"), Row("戊", "", "http://h/6")});
    library->flush();
    EXPECT_EQ(waiting(), 0);
    EXPECT_THAT(Titles(library->search({"丙"})), ElementsAre("丙"));
}

TEST(FilmLibraryTest, PagesOfResultsFollowOneAnother)
{
    std::vector<ListingRow> rows;
    // 120 films, titled 星河0 to 星河119, each with its own link.
    for (int i = 0; i < 120; ++i) {
        rows.push_back(Row("星河" + std::to_string(i), "", "http://h/" + std::to_string(i)));
    }
    // All 120 films in the index, the first 75 in it and the newest 45 waiting (so the first page holds both), or
    // all waiting.
    for (const std::size_t batch : {std::size_t{1}, std::size_t{75}, kIndexBatch}) {
        SCOPED_TRACE("index batch " + std::to_string(batch));
        TempFolder folder;
        auto library = OpenFine(folder / "library.sqlite3", batch);
        // Two listings of 75 and 45. With batch 75 the first goes into the index and the second
        // waits.
        library->recordListing(kNewest, {rows.begin(), rows.begin() + 75});
        library->recordListing(kNewest, {rows.begin() + 75, rows.end()});
        library->flush();
        // Every length of query pages the same way: 50, 50, then the last 20, newest first, none twice.
        for (const std::string& query : {"星", "星河", "星河1", ""}) {
            std::vector<std::string> seen;
            std::optional<std::int64_t> before;
            std::vector<std::size_t> pageSizes;
            for (;;) {
                // Asks for up to 50 films older than the last id seen, and an empty page ends the
                // loop.
                const std::vector<FilmRecord> page = library->search({query, SentFilter::Any, 50, before});
                if (page.empty()) {
                    break;
                }
                pageSizes.push_back(page.size());
                for (const FilmRecord& film : page) {
                    seen.push_back(film.title);
                }
                // The next page continues below the oldest id on this page, so no film is returned
                // twice.
                before = page.back().id;
            }
            if (query == "星河1") {
                EXPECT_THAT(pageSizes, ElementsAre(31u));  // 星河1, 星河10 to 19, 星河100 to 119
                continue;
            }
            EXPECT_THAT(pageSizes, ElementsAre(50u, 50u, 20u)) << query;
            ASSERT_EQ(seen.size(), 120u);
            EXPECT_EQ(seen.front(), "星河119");
            // Newest first from 星河119, so the 50th title is 119 minus 49, 星河70.
            EXPECT_EQ(seen[49], "星河70");
            EXPECT_EQ(seen.back(), "星河0");
        }
    }
}

TEST(FilmLibraryTest, MarksSentOutranksCopiedOutranksNew)
{
    TempFolder folder;
    auto library = OpenFine(folder / "library.sqlite3");
    // 旧片 is first seen at time 1000, so it is no longer new when judged against the load at 5000.
    library->recordListing(kNewest, {Row("旧片", "", "http://h/old")}, 1000);
    library->recordListing(kNewest,
                           {Row("甲", "", "http://h/a"), Row("乙", "", "http://h/b"), Row("丙", "", "http://h/c"),
                            Row("旧片", "", "http://h/old")},
                           5000);
    library->recordCopy("http://h/b", {"ftp://h/b.mkv"}, 6000);
    library->recordCopy("http://h/c", {"ftp://h/c.mkv"}, 6000);
    library->recordSend("http://h/c", {"ftp://h/c.mkv"}, {"2089b05ecca3d829"}, 7000);
    library->flush();

    // One mark for each link asked, in the order asked, judged against a load at time 5000. A film
    // first seen then is New, a later copy makes it Copied, and a send makes it Sent with the
    // send's time.
    const std::vector<FilmMark> marks =
        library->marksFor({"http://h/a", "http://h/b", "http://h/c", "http://h/old", "http://h/unseen"}, 5000);
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_EQ(marks[0].kind, MarkKind::New);
    EXPECT_EQ(marks[0].time, 5000);
    EXPECT_EQ(marks[1].kind, MarkKind::Copied);
    EXPECT_EQ(marks[1].time, 6000);
    EXPECT_EQ(marks[2].kind, MarkKind::Sent);
    EXPECT_EQ(marks[2].time, 7000);
    EXPECT_EQ(marks[3].kind, MarkKind::None);  // seen in an earlier load
    EXPECT_EQ(marks[4].kind, MarkKind::New);   // its listing may still be on its way to the file

    EXPECT_EQ(library->sentAt("http://h/c"), 7000);
    EXPECT_EQ(library->sentAt("http://h/b"), std::nullopt);
    EXPECT_THAT(Titles(library->search({"", SentFilter::Sent})), ElementsAre("丙"));
    // The three films with no send, newest first; 旧片 comes last because it keeps the key from its
    // first sighting, even though it was listed again.
    EXPECT_THAT(Titles(library->search({"", SentFilter::NotSent})), ElementsAre("乙", "甲", "旧片"));
    // The sent filter and the text query both apply, and 丙 is the one film that was sent.
    EXPECT_THAT(Titles(library->search({"丙", SentFilter::NotSent})), IsEmpty());

    const LibraryStats stats = library->stats();
    // 旧片 was listed twice but is one film, so there are four; the two copies and one send are each
    // counted once.
    EXPECT_EQ(stats.films, 4);
    EXPECT_EQ(stats.sentFilms, 1);
    EXPECT_EQ(stats.copies, 2);
    EXPECT_EQ(stats.sends, 1);
}

TEST(FilmLibraryTest, AFilmSeenAgainKeepsItsKeyAndFirstSightingAndIsFoundByItsNewText)
{
    // In the index when seen again, or still waiting.
    for (const std::size_t batch : {std::size_t{1}, kIndexBatch}) {
        SCOPED_TRACE("index batch " + std::to_string(batch));
        TempFolder folder;
        auto library = OpenFine(folder / "library.sqlite3", batch);
        library->recordListing(kNewest, {Row("旧的片名", "旧简介", "http://h/1")}, 1000);
        // A later search listing replaces the title and intro and sets lastSeen and keyword.
        // firstSeen and the category from the first listing stay.
        library->recordListing({ListingSource::Kind::Search, "新片"}, {Row("新的片名", "新简介", "http://h/1")}, 2000);
        library->flush();

        EXPECT_THAT(library->search({"旧"}), IsEmpty());
        // Even the whole old title finds nothing, so no trace of the replaced text is left in the
        // index.
        EXPECT_THAT(library->search({"旧的片名"}), IsEmpty());
        const std::vector<FilmRecord> found = library->search({"新的片"});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].firstSeen, 1000);
        EXPECT_EQ(found[0].lastSeen, 2000);
        EXPECT_EQ(found[0].category, "最新电影");
        EXPECT_EQ(found[0].keyword, "新片");
        EXPECT_EQ(library->stats().films, 1);
    }
}

TEST(FilmLibraryTest, DetailFieldsAreSearchedAndReplaced)
{
    for (const std::size_t batch : {std::size_t{1}, kIndexBatch}) {
        SCOPED_TRACE("index batch " + std::to_string(batch));
        TempFolder folder;
        auto library = OpenFine(folder / "library.sqlite3", batch);
        library->recordListing(kNewest, {Row("片甲", "简介", "http://h/1"), Row("片乙", "简介", "http://h/2")});
        library->recordDetails("http://h/1", {{"导演", "张艺谋"}, {"主演", "巩俐"}});
        // Details for a link that was never listed are not searchable, as the search for 无名 below
        // shows.
        library->recordDetails("http://h/never-listed", {{"导演", "无名"}});
        library->flush();
        // "导演 张" finds the film, so a field name, a space and its value are searched as one text.
        for (const std::string& query : {"谋", "巩俐", "张艺谋", "导演 张"}) {
            EXPECT_THAT(Titles(library->search({query})), ElementsAre("片甲")) << query;
        }
        EXPECT_THAT(library->search({"无名"}), IsEmpty());

        // A new set of details replaces the whole old set, so 巩俐 goes with the old director.
        library->recordDetails("http://h/1", {{"导演", "陈凯歌"}});
        library->flush();
        EXPECT_THAT(library->search({"巩俐"}), IsEmpty());
        EXPECT_THAT(Titles(library->search({"凯"})), ElementsAre("片甲"));

        std::vector<FilmRecord> exported;
        library->exportAll([&](const FilmRecord& film) { exported.push_back(film); }, [](const HandOffRecord&) {},
                           [](const HandOffRecord&) {});
        ASSERT_EQ(exported.size(), 2u);
        // Only the replacement field is exported for the first film.
        EXPECT_THAT(exported[0].details, ElementsAre(std::pair<std::string, std::string>("导演", "陈凯歌")));
    }
}

TEST(FilmLibraryTest, HostileListingsAreBounded)
{
    TempFolder folder;
    auto library = OpenFine(folder / "library.sqlite3");
    std::vector<ListingRow> rows;
    // A row with no link at all.
    rows.push_back({"没有地址", "", "", std::nullopt});
    rows.push_back(Row("地址太长", "", "http://h/" + std::string(5000, 'x')));
    // 4095 bytes of 'a' followed by one three-byte character. The expected title below shows the
    // cut falls inside 星, which is dropped whole.
    rows.push_back(Row(std::string(4095, 'a') + "星", "", "http://h/long-title"));
    for (int i = 0; i < 3000; ++i) {
        rows.push_back(Row("片" + std::to_string(i), "", "http://h/" + std::to_string(i)));
    }
    library->recordListing(kNewest, rows);
    library->flush();
    // Of the 3003 rows given, the library keeps 1000 films, and the long-title film is among them,
    // as the search below finds it.
    EXPECT_EQ(library->stats().films, 1000);
    const std::vector<FilmRecord> cut = library->search({"aaaa"});
    ASSERT_EQ(cut.size(), 1u);
    // Cut before the character that would not fit, never inside it.
    EXPECT_EQ(cut[0].title, std::string(4095, 'a'));
}

// The first version's tables, as that version made them.
void WriteFirstVersion(const fs::path& path)
{
    // Writes the first version's tables by hand with user_version 1, two films and one send, so
    // Open has to upgrade the file.
    Connection connection(path.string(), true);
    connection.exec(R"(
CREATE TABLE films(id INTEGER PRIMARY KEY, link TEXT NOT NULL UNIQUE, title TEXT NOT NULL, date TEXT NOT NULL,
  intro TEXT NOT NULL, category TEXT, keyword TEXT, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL);
CREATE TABLE copies(id INTEGER PRIMARY KEY, link TEXT NOT NULL, time INTEGER NOT NULL, addresses TEXT NOT NULL);
CREATE INDEX copies_by_link ON copies(link, time);
CREATE TABLE sends(id INTEGER PRIMARY KEY, link TEXT NOT NULL, time INTEGER NOT NULL, addresses TEXT NOT NULL,
  gids TEXT NOT NULL);
CREATE INDEX sends_by_link ON sends(link, time);
INSERT INTO films VALUES(1, 'http://h/1', '流浪地球', '2026-01-01', '太阳即将毁灭', '最新电影', NULL, 100, 200);
INSERT INTO films VALUES(2, 'http://h/2', '夜雨孤影', '2026-01-02', '江南小镇', NULL, '夜雨', 150, 150);
INSERT INTO sends VALUES(1, 'http://h/1', 300, '["ftp://h/1.mkv"]', '["0123456789abcdef"]');
PRAGMA user_version = 1;
)");
}

TEST(FilmLibraryTest, AFirstVersionLibraryIsUpgradedAndSearchable)
{
    TempFolder folder;
    const fs::path path = folder / "library.sqlite3";
    WriteFirstVersion(path);
    auto library = OpenFine(path);
    ASSERT_TRUE(library);
    {
        Connection check(path.string(), false);
        Statement version = check.prepare("PRAGMA user_version");
        ASSERT_TRUE(version.step());
        // After opening, the file's user_version has been raised to the current schema version.
        EXPECT_EQ(version.integer(0), kLibrarySchemaVersion);
    }
    // Old films were in no index, so the upgrade must index them. Queries of one to three
    // characters and a word from an intro all find 流浪地球.
    for (const std::string& query : {"流", "地球", "流浪地", "毁灭"}) {
        EXPECT_THAT(Titles(library->search({query})), ElementsAre("流浪地球")) << query;
    }
    EXPECT_THAT(Titles(library->search({"", SentFilter::Sent})), ElementsAre("流浪地球"));
    // The send time comes from the old sends table.
    EXPECT_EQ(library->sentAt("http://h/1"), 300);

    // New records go on from the old ones.
    library->recordListing(kNewest, {Row("流浪星河", "", "http://h/3")});
    library->recordDetails("http://h/2", {{"导演", "某人"}});
    library->flush();
    // The new film gets a key after the old ones, so it comes first in newest-first results.
    EXPECT_THAT(Titles(library->search({"流浪"})), ElementsAre("流浪星河", "流浪地球"));
    // Details can be added to a film that came from the old file.
    EXPECT_THAT(Titles(library->search({"某人"})), ElementsAre("夜雨孤影"));
}

TEST(FilmLibraryTest, ANewerLibraryIsLeftAlone)
{
    TempFolder folder;
    const fs::path path = folder / "library.sqlite3";
    {
        Connection connection(path.string(), true);
        connection.exec("CREATE TABLE future(x); PRAGMA user_version = 99;");
    }
    LibraryOpening opening = FilmLibrary::Open(path.string());
    EXPECT_FALSE(opening.library);
    EXPECT_EQ(opening.problem, LibraryProblem::Newer);
    EXPECT_FALSE(opening.movedAsideTo);
    Connection check(path.string(), false);
    // Reads back the version and the table names, which must still be 99 and only future, so the
    // file was not changed.
    Statement version = check.prepare("SELECT (SELECT user_version FROM pragma_user_version), "
                                      "(SELECT group_concat(name) FROM sqlite_schema)");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.integer(0), 99);
    EXPECT_EQ(version.text(1), "future");
}

// A library of many films whose file is then damaged in the middle.
void WriteDamagedLibrary(const fs::path& path)
{
    {
        // The block ends the library's lifetime before the file is opened to be overwritten.
        auto library = OpenFine(path);
        std::vector<ListingRow> rows;
        for (int i = 0; i < 1000; ++i) {
            rows.push_back(Row("影片" + std::to_string(i), "简介简介简介简介简介", "http://h/" + std::to_string(i)));
        }
        library->recordListing(kNewest, rows);
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites 8192 bytes with one repeated byte, starting halfway through the file.
    file.seekp(static_cast<std::streamoff>(fs::file_size(path) / 2));
    file << std::string(8192, '\x5A');
}

TEST(FilmLibraryTest, ADamagedFileIsSetAsideOnceAndANewLibraryBegun)
{
    const struct {
        const char* name;
        void (*write)(const fs::path&);
    } cases[] = {
        {"not a database",
         [](const fs::path& path) { std::ofstream(path) << "these are not the bytes of a database"; }},
        {"damaged pages", WriteDamagedLibrary},
    };
    for (const auto& [name, write] : cases) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path path = folder / "library.sqlite3";
        write(path);
        const std::string damagedBytes = ReadBytes(path);

        LibraryOpening opening = FilmLibrary::Open(path.string());
        ASSERT_TRUE(opening.library) << opening.detail;
        EXPECT_FALSE(opening.problem);
        ASSERT_TRUE(opening.movedAsideTo);
        // The set-aside name is the library path plus .damaged- and a stamp of eight digits, a
        // hyphen and six digits.
        EXPECT_THAT(*opening.movedAsideTo, MatchesRegex(".*/library\\.sqlite3\\.damaged-[0-9]{8}-[0-9]{6}"));
        EXPECT_TRUE(ReadBytes(*opening.movedAsideTo) == damagedBytes);  // kept for whoever would rescue it

        opening.library->recordListing(kNewest, {Row("新片", "", "http://h/new")});
        opening.library->flush();
        EXPECT_EQ(opening.library->stats().films, 1);
        opening.library.reset();

        // Said once: the next start finds a sound file.
        auto again = OpenFine(path);
        // The new library kept its one film, and OpenFine fails the test if this open set the file
        // aside again.
        EXPECT_EQ(again->stats().films, 1);
    }
}

TEST(FilmLibraryTest, TheFileAndItsFolderAreTheUsersAlone)
{
    TempFolder folder;
    // Two folders on the way do not exist yet, and the open creates them.
    const fs::path path = folder / "data" / "quenlix" / "library.sqlite3";
    auto library = OpenFine(path);
    ASSERT_TRUE(library);
    library->recordListing(kNewest, {Row("片", "", "http://h/1")});
    library->flush();
    // Both the database and its -wal file must be readable and writable by the owner alone (0600).
    for (const fs::path& file : {path, fs::path(path.string() + "-wal")}) {
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    // The folder made for the file must give its owner every permission and others none (0700).
    EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A folder that cannot be made is a problem to report, not a crash.
    std::ofstream(folder / "file") << "x";
    // A plain file where a folder should be makes that folder impossible to create.
    LibraryOpening blocked = FilmLibrary::Open((folder / "file" / "library.sqlite3").string());
    EXPECT_FALSE(blocked.library);
    EXPECT_EQ(blocked.problem, LibraryProblem::Unopenable);
}

TEST(FilmLibraryTest, ClearLeavesNoTraceOfTheRecordsInTheFiles)
{
    TempFolder folder;
    const fs::path path = folder / "library.sqlite3";
    auto library = OpenFine(path);
    // Distinct strings in the title, intro, link and sent address, so any copy left in the files
    // can be found.
    library->recordListing(kNewest, {Row("独一无二的片名XYZZY", "独特的简介QWERTY", "http://h/PLUGH")});
    library->recordSend("http://h/PLUGH", {"ftp://h/FROBOZZ.mkv"}, {"0123456789abcdef"});
    library->flush();

    library->clear();
    EXPECT_EQ(library->stats().films, 0);
    EXPECT_EQ(library->stats().sends, 0);
    EXPECT_THAT(library->search({""}), IsEmpty());
    EXPECT_THAT(library->search({"XYZZY"}), IsEmpty());
    // Neither the database nor its -wal file may still hold any of the strings, and a -wal file
    // that does not exist counts as empty.
    for (const fs::path& file : {path, fs::path(path.string() + "-wal")}) {
        const std::string bytes = fs::exists(file) ? ReadBytes(file) : "";
        for (const char* secret : {"XYZZY", "QWERTY", "PLUGH", "FROBOZZ"}) {
            EXPECT_THAT(bytes, ::testing::Not(HasSubstr(secret))) << file << " " << secret;
        }
    }
    // The cleared library keeps working for new records.
    library->recordListing(kNewest, {Row("之后", "", "http://h/after")});
    library->flush();
    EXPECT_THAT(Titles(library->search({"之后"})), ElementsAre("之后"));
}

}  // namespace
}  // namespace quenlix::library
