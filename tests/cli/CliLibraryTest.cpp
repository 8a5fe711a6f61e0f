/*
 * Runs the built command-line program against a scripted fixture site, with its data and config
 * homes both pointed at a temporary folder, so each test starts with no film library. The fixture
 * serves a category page with three films, a search answer holding the third film, and a detail
 * page with two addresses for the first. The tests check that listing, searching and printing
 * links record films and copies in the SQLite file. They also check that the library subcommands
 * search, count, export and clear it, and that --no-library and --library decide whether and where
 * it is written. Finally they check that a damaged file is set aside with one warning and that
 * every bad usage exits with 2 without creating the library.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "site/CodePage.h"
#include "tests/support/DownloadServers.h"
#include "tests/support/SitePages.h"

namespace quenlix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// quenlix-cli with a data folder of its own, so the library is a fresh one under it.
class CliLibrary : public ::testing::Test {
protected:
    // Each film is a title, a date, a summary and a number. The second title holds an ESC sequence
    // to show that site text is cleaned before printing.
    CliLibrary()
    {
        films_ = {{"2026年科幻片《流浪星球》BD中英双字", "2026-12-10", "宇航员在星际间流浪", 1},
                  {"2026年喜剧片《夜雨\x1b[31m孤影》", "2026-12-09", "江南小镇", 2},
                  {"无地址之外的片", "2026-12-08", "海底秘境", 3}};
        site_.on("/html/gndy/dyzz/list_23_1.html", SitePage(CategoryPage(films_, 1)));
        // The route must match the program's request byte for byte, percent-encoded query string
        // included.
        site_.on("/plus/search.php?kwtype=0&keyword=%BA%A3%B5%D7", SitePage(SearchPage({films_[2]}, 1)));
        site_.on(DetailPath(films_[0]), SitePage(DetailPage({"ftp://h/1.mkv", "ftp://h/2 甲.mkv"})));
    }

    // args is taken by value so that the program path can be put first. Both XDG homes point at
    // data_, so the default library lands under data_/quenlix.
    ProgramRun cli(std::vector<std::string> args)
    {
        args.insert(args.begin(), QUENLIX_CLI_PATH);
        return RunProgram(args, {"XDG_DATA_HOME=" + data_.path().string(), "XDG_CONFIG_HOME=" + data_.path().string()});
    }
    // The path where the library is expected when no --library is given.
    fs::path defaultLibrary() const { return data_.path() / "quenlix" / "library.sqlite3"; }

    TemporaryFolder data_;
    FixtureServer site_;
    std::vector<Film> films_;
};

TEST_F(CliLibrary, ListSearchAndLinksRecordWhatTheyPrintAndLibrarySearchFindsIt)
{
    // The list, search and links runs each record into the same library. The later checks depend
    // on all three having run.
    ASSERT_EQ(cli({"--site", site_.root(), "list", "0"}).exitCode, 0);
    ASSERT_EQ(cli({"--site", site_.root(), "search", "海底"}).exitCode, 0);
    const ProgramRun links = cli({"links", site_.url(DetailPath(films_[0]))});
    ASSERT_EQ(links.exitCode, 0) << links.err;
    EXPECT_EQ(links.err, "");

    struct stat info {};
    // The library file is created with mode 0600, owner read and write only.
    ASSERT_EQ(stat(defaultLibrary().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // One character, and the film is marked copied since its addresses were printed.
    const ProgramRun star = cli({"library", "search", "星"});
    ASSERT_EQ(star.exitCode, 0) << star.err;
    // MatchesRegex must match the whole output. The line ends with the category and a "copied"
    // time in YYYY-MM-DD HH:MM form, because links printed this film's addresses.
    EXPECT_THAT(star.out, ::testing::MatchesRegex(
                              "2026年科幻片《流浪星球》BD中英双字\t2026-12-10\t宇航员在星际间流浪\t" +
                              site_.url(DetailPath(films_[0])) + "\t最新电影\tcopied [0-9-]{10} [0-9:]{5}\n"));
    // The site's control characters never reach a terminal.
    const ProgramRun hostile = cli({"library", "search", "夜雨"});
    // The ESC byte is stored or printed as U+FFFD, with the rest of the sequence left as plain
    // text.
    EXPECT_THAT(hostile.out, HasSubstr("夜雨\xEF\xBF\xBD[31m孤影"));
    EXPECT_THAT(hostile.out, Not(HasSubstr("\x1b")));

    const ProgramRun json = cli({"--json", "library", "search", "海底"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto found = nlohmann::json::parse(json.out)["films"];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["title"], "无地址之外的片");
    EXPECT_EQ(found[0]["category"], "最新电影");
    // The film came first from the list and then from the search, so the keyword of the search is
    // kept with it.
    EXPECT_EQ(found[0]["keyword"], "海底");  // listed, then found by a search
    EXPECT_EQ(found[0]["sentAt"], nullptr);

    const ProgramRun stats = cli({"library", "stats"});
    // Three films from the list, one copy from the links run, and no sends, since nothing was sent
    // to aria2.
    EXPECT_THAT(stats.out, HasSubstr("films: 3\nsent films: 0\ncopies: 1\nsends: 0\n"));

    const ProgramRun exported = cli({"library", "export", "--json"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const auto all = nlohmann::json::parse(exported.out);
    EXPECT_EQ(all["films"].size(), 3u);
    ASSERT_EQ(all["copies"].size(), 1u);
    EXPECT_EQ(all["copies"][0]["addresses"], nlohmann::json({"ftp://h/1.mkv", "ftp://h/2 甲.mkv"}));
    EXPECT_EQ(all["sends"], nlohmann::json::array());
    const ProgramRun plain = cli({"library", "export"});
    EXPECT_THAT(plain.out, HasSubstr("\ncopy\t"));
    // Plain export has one line for each of the three films plus the one copy line, giving four
    // newlines.
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 4);

    // After clear, the counts read zero and a search that found a film before finds nothing.
    ASSERT_EQ(cli({"library", "clear"}).exitCode, 0);
    EXPECT_THAT(cli({"library", "stats"}).out, HasSubstr("films: 0\n"));
    EXPECT_EQ(cli({"library", "search", "星"}).out, "");
}

TEST_F(CliLibrary, NoLibraryRecordsNothingAndLibraryNamesAnother)
{
    // With --no-library no file is created at the default path.
    ASSERT_EQ(cli({"--no-library", "--site", site_.root(), "list", "0"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(defaultLibrary()));
    const fs::path other = data_.path() / "other.sqlite3";
    // --library given after the command still takes effect, and the default path stays absent.
    ASSERT_EQ(cli({"--site", site_.root(), "list", "0", "--library", other.string()}).exitCode, 0);
    EXPECT_FALSE(fs::exists(defaultLibrary()));
    // The --library=PATH form reads the same file that the separate-argument form wrote.
    EXPECT_THAT(cli({"--library=" + other.string(), "library", "stats"}).out, HasSubstr("films: 3\n"));
}

TEST_F(CliLibrary, ADamagedLibraryIsSetAsideAndSaidOnceOnStandardError)
{
    fs::create_directories(defaultLibrary().parent_path());
    // A file that is not a database at all, placed where the library should be.
    std::ofstream(defaultLibrary()) << "no database at all";
    const ProgramRun first = cli({"--site", site_.root(), "list", "0"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The damaged file is renamed with a -YYYYMMDD-HHMMSS suffix and a new library is begun. The
    // list still succeeds with exit 0.
    EXPECT_THAT(first.err, ::testing::MatchesRegex("quenlix-cli: the film library was damaged; it was set aside as "
                                                   ".*/library\\.sqlite3\\.damaged-[0-9]{8}-[0-9]{6} and a new one "
                                                   "begun\n"));
    const ProgramRun second = cli({"--site", site_.root(), "list", "0"});
    // The second run opens the new library without complaint, so the warning appears only once.
    EXPECT_EQ(second.err, "");
    EXPECT_THAT(cli({"library", "stats"}).out, HasSubstr("films: 3\n"));
}

TEST_F(CliLibrary, BadUsageExitsTwo)
{
    // The cases cover a missing or empty search word, extra arguments, an unknown subcommand,
    // options that do not apply, a --library with no path, and --library together with
    // --no-library.
    const std::vector<std::vector<std::string>> cases = {
        {"library"},
        {"library", "search"},
        {"library", "search", ""},
        {"library", "search", "a", "b"},
        {"library", "bogus"},
        {"library", "stats", "--json"},
        {"library", "export", "--sent"},
        {"--site", "http://127.0.0.1:9", "library", "stats"},
        {"--no-library", "library", "stats"},
        {"--library"},
        {"--library="},
        {"--library", "a", "--no-library", "list", "0"},
    };
    for (const auto& args : cases) {
        const ProgramRun run = cli(args);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args) << run.err;
        EXPECT_THAT(run.err, HasSubstr("(see quenlix-cli --help)")) << ::testing::PrintToString(args);
    }
    // None of the failed runs may have created the default library.
    EXPECT_FALSE(fs::exists(defaultLibrary()));
    EXPECT_THAT(cli({"--help"}).out, HasSubstr("quenlix-cli library search WORD"));
}

}  // namespace
}  // namespace quenlix::test
