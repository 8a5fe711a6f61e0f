/*
 * Runs the built command-line program as a child process against local fixture servers and checks
 * its exit code, standard output and standard error. RunCli spawns it with standard input from
 * /dev/null, standard output in a temporary file, and standard error in a file or on a
 * pseudo-terminal, then waits for it and reads both streams back into a CliRun. Every run shares
 * one temporary XDG_DATA_HOME, set on the first call. Each test scripts a FixtureServer with code
 * page 936 pages, runs the program one or more times, and checks list, search, links and page
 * output in plain and JSON form, failure reports, usage errors, help, version, --jobs limits and
 * terminal progress.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QuenlixBuildConfig.h"
#include "site/CodePage.h"
#include "tests/support/ConcurrencyGate.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/SitePages.h"

// Declared here because posix_spawn is handed the current environment, including the XDG_DATA_HOME
// that RunCli sets, to pass on to the child.
extern char** environ;

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Outcome of one run. When the spawn fails, exitCode stays -1 and out and err stay empty, so every
// exit code check fails.
struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Copies the whole file byte for byte. A file that cannot be opened yields an empty string, not an
// error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Everything a terminal's master side has to give; the program has ended, so the reading stops at the end.
std::string DrainTerminal(int master)
{
    std::string text;
    char buffer[4096];
    // Each poll waits at most 200 ms for more bytes. A quiet terminal or a poll error ends the
    // loop, and so does a read that returns zero or fewer bytes.
    for (pollfd fd{master, POLLIN, 0}; poll(&fd, 1, 200) > 0;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Where RunCli sends the child's standard error: a file, or the slave side of a fresh
// pseudo-terminal, so that the program sees a terminal there.
enum class ErrTo { File, Terminal };

// Runs the real quenlix-cli with the given arguments, its output caught in files (standard error on a
// pseudo-terminal when asked). What it records goes to a film library of this test program's own.
CliRun RunCli(const std::vector<std::string>& args, ErrTo errTo = ErrTo::File)
{
    // The lambda runs on the first call only, so every run in this process shares one data folder.
    // mkdtemp fills in the XXXXXX, and the folder is never removed.
    static const bool ownLibrary = [] {
        char dataTemplate[] = "/tmp/quenlix-cli-test-data-XXXXXX";
        return setenv("XDG_DATA_HOME", mkdtemp(dataTemplate), 1) == 0;
    }();
    // Checked on every call, so each test that runs the program reports a failed setup, not just
    // the first test.
    EXPECT_TRUE(ownLibrary);
    // A fresh folder per run holds the out and err files. It is removed at the end whether or not
    // the spawn worked.
    char folderTemplate[] = "/tmp/quenlix-cli-test-XXXXXX";
    const std::filesystem::path folder = mkdtemp(folderTemplate);
    const std::string outPath = folder / "out";
    const std::string errPath = folder / "err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as standard input, the program can never block waiting on the test runner's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int master = -1;
    if (errTo == ErrTo::Terminal) {
        // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
        // grantpt and unlockpt must both succeed before the slave named by ptsname can be opened.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            // The default CliRun has exitCode -1, which fails the callers' exit code checks.
            return {};
        }
        // The child opens the slave side itself, as its standard error, during the spawn. The
        // master stays in this process for reading.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ptsname(master), O_RDWR | O_NOCTTY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }

    // argv points into program and copies, so both must outlive posix_spawn. copies exists because
    // args is const, while argv needs char*.
    std::vector<char*> argv;
    std::string program = QUENLIX_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    // posix_spawn requires argv to end with a null pointer.
    argv.push_back(nullptr);

    CliRun run;
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno. A nonzero result leaves run at
    // its defaults.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The actions are only read during the spawn, so they can be destroyed before waiting.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A death by signal becomes 128 plus the signal number, so a kill by signal 9 reads as 137
        // and is never confused with the exit codes 0, 1 or 2 that the tests expect.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = ReadFile(outPath);
        // The terminal is drained only after the child has exited, so everything it wrote is
        // already waiting on the master side.
        run.err = master >= 0 ? DrainTerminal(master) : ReadFile(errPath);
    }
    if (master >= 0) {
        close(master);
    }
    // This removes only the per-run folder. The shared data folder from the first call stays.
    std::filesystem::remove_all(folder);
    return run;
}

// Fixture pages are kept as UTF-8; the site sends code page 936.
std::string FixtureFile(const std::string& name)
{
    return Utf8ToCp936(ReadFixtureWithCrLf(name));
}

// Counts LF bytes only, so a last line without LF is not counted. The tests use this to require
// that a message is exactly one terminated line.
std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// --site comes before the command and --json after it, so both option positions are exercised in
// one run.
TEST(CliTest, ListAsJsonWithOptionsOnBothSides)
{
    FixtureServer site;
    site.on("/html/gndy/dyzz/list_23_1.html", ScriptedResponse::Ok(FixtureFile("category-page.html")));

    const CliRun run = RunCli({"--site", site.root(), "list", "0", "1", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // parse throws on output that is not exactly one JSON document, which fails the test.
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["pageCount"], 7);
    ASSERT_EQ(json["rows"].size(), 25u);
    const auto& first = json["rows"][0];
    EXPECT_EQ(first["title"], "2024年剧情《青山夜雨》HD国语中字");
    EXPECT_EQ(first["date"], "2024-03-18");
    EXPECT_EQ(first["intro"],
              "◎译　　名　Night Rain on Green Hills ◎年　　代　2024 ◎产　　地　中国大陆 ◎类　　别　剧情");
    // Links come back absolute: the page's root-relative href is joined to the --site root.
    EXPECT_EQ(first["link"], site.root() + "/html/gndy/dyzz/20240318/64390.html");
    EXPECT_EQ(json["rows"][24]["link"], site.root() + "/html/gndy/dyzz/20240223/64298.html");
}

TEST(CliTest, ListPlainLinesAndTheDefaultPage)
{
    FixtureServer site;
    site.on("/html/game/list_19_1.html", ScriptedResponse::Ok(FixtureFile("category-page.html")));
    // Category -1 is the same list as 0; this page names no page count.
    site.on("/html/gndy/dyzz/list_23_2.html",
            ScriptedResponse::Ok(
                Utf8ToCp936("<a href=\"/html/gndy/dyzz/20240105/7.html\" class=\"ulink\">片名</a></table>")));

    // Index 9 is served from list_19_1 under /html/game. With no page given, page 1 is fetched.
    const CliRun game = RunCli({"list", "9", "--site", site.root()});
    ASSERT_EQ(game.exitCode, 0) << game.err;
    EXPECT_THAT(
        game.out,
        StartsWith("pages: 7\n"
                   "2024年剧情《青山夜雨》HD国语中字\t2024-03-18\t"
                   "◎译　　名　Night Rain on Green Hills ◎年　　代　2024 ◎产　　地　中国大陆 ◎类　　别　剧情\t" +
                   site.root() + "/html/gndy/dyzz/20240318/64390.html\n"));
    // 26 lines are the pages header plus one line for each of the 25 rows the JSON test counts.
    EXPECT_EQ(LineCount(game.out), 26u);

    // The --site=ROOT form with a trailing slash must give the same links as the form without it.
    // Index -1 with page 2 fetches list_23_2.
    const CliRun unselected = RunCli({"--site=" + site.root() + "/", "list", "-1", "2"});
    ASSERT_EQ(unselected.exitCode, 0) << unselected.err;
    // A page without a count prints "pages: -". A row without date or intro keeps its empty
    // tab-separated fields, so it still has four columns.
    EXPECT_EQ(unselected.out, "pages: -\n片名\t\t\t" + site.root() + "/html/gndy/dyzz/20240105/7.html\n");
}

TEST(CliTest, SearchSendsTheKeywordInCodePage936)
{
    FixtureServer site;
    // The route matches only the percent-encoded code page 936 form of the keyword, so a request
    // sent in UTF-8 would miss it and the run would fail.
    site.on("/plus/search.php?kwtype=0&keyword=%BA%A3%B8%DB", ScriptedResponse::Ok(FixtureFile("search-page.html")));

    // Options placed after the keyword, with --site last, are still read as options.
    const CliRun run = RunCli({"search", "--json", "海港", "--site", site.root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["pageCount"], 1);
    ASSERT_EQ(json["rows"].size(), 3u);
    EXPECT_EQ(json["rows"][0]["title"], "2024年动作《海港往事》BD粤语中字");
    EXPECT_EQ(json["rows"][0]["intro"], "◎译　　名　Harbour Days ◎片　　名　海港往事 ◎年　　代　2024 ");
    EXPECT_EQ(json["rows"][1]["link"], site.root() + "/html/gndy/china/20231102/63015.html");

    // A page without a count gives null, and no blocks no rows.
    site.on("/plus/search.php?kwtype=0&keyword=%61%20%62", ScriptedResponse::Ok("<p>nothing found</p>"));
    const CliRun empty = RunCli({"--site", site.root(), "--json", "search", "a b"});
    ASSERT_EQ(empty.exitCode, 0) << empty.err;
    // Comparing parsed JSON ignores spacing and key order.
    EXPECT_EQ(nlohmann::json::parse(empty.out), nlohmann::json::parse(R"({"pageCount": null, "rows": []})"));
}

// Page 3 of a search: its address is the one the first page's pager gives, parameters and all.
TEST(CliTest, SearchTurnsToAPageThroughTheFirstPagesPager)
{
    FixtureServer site;
    const std::vector<Film> first = {{"海港一", "2024-02-01", "一", 11}};
    const std::vector<Film> third = {{"海港三", "2024-02-03", "三", 13}};
    // The pager's hrefs hold entities and the raw keyword. The page-3 route below shows that the
    // program swaps in PageNo=3, drops the entities, encodes the keyword in code page 936 and
    // drops kwtype.
    const std::string pager = "<div>共4页/76条记录 <b>1</b> "
                              "<a href='/plus/search.php?keyword=海港&amp;PageNo=2&amp;total=76'>下一页</a> "
                              "<a href='/plus/search.php?keyword=海港&amp;PageNo=4&amp;total=76'>末页</a></div>";
    // This first page has no count of its own, so the request for page 3 depends on the pager
    // alone.
    site.on("/plus/search.php?kwtype=0&keyword=%BA%A3%B8%DB", SitePage(SearchPage(first, std::nullopt) + pager));
    site.on("/plus/search.php?keyword=%BA%A3%B8%DB&PageNo=3&total=76", SitePage(SearchPage(third, 4)));

    const CliRun run = RunCli({"--site", site.root(), "search", "海港", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "pages: 4\n海港三\t2024-02-03\t◎三\t" + site.url(DetailPath(third[0])) + "\n");
    // Page 1 is the plain search address, and no pager step is needed to reach it.
    const CliRun one = RunCli({"--site", site.root(), "search", "海港", "1"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_THAT(one.out, HasSubstr("\n海港一\t"));

    // Past the last page, or a first page without a pager: one line on standard error, nothing printed.
    site.on("/plus/search.php?kwtype=0&keyword=%CE%DE", SitePage(SearchPage(first, 4)));
    for (const auto& [args, inMessage] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"search", "海港", "5"}, "4 pages of films, no page 5"},
             {{"search", "无", "2"}, "no pager that leads to page 2"},
         }) {
        std::vector<std::string> withSite = {"--site", site.root()};
        withSite.insert(withSite.end(), args.begin(), args.end());
        const CliRun failed = RunCli(withSite);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.out, "");
        EXPECT_THAT(failed.err, HasSubstr(inMessage));
        EXPECT_EQ(LineCount(failed.err), 1u);
    }
}

TEST(CliTest, LinksAndPage)
{
    FixtureServer site;
    site.on("/html/gndy/dyzz/20240317/64388.html", ScriptedResponse::Ok(FixtureFile("detail-page.html")));

    const CliRun links = RunCli({"links", site.url("/html/gndy/dyzz/20240317/64388.html")});
    ASSERT_EQ(links.exitCode, 0) << links.err;
    EXPECT_EQ(links.out, "ftp://files.quenlix-demo.test:2121/海港往事.BD.1080p.粤语中字.mkv\n"
                         "ftp://files.quenlix-demo.test:2121/海港往事.BD.720p.粤语中字.mkv\n"
                         "ftp://files.quenlix-demo.test:2121/海港往事.BD.1080p.粤语中字.mkv\n");

    const CliRun page = RunCli({"page", site.url("/html/gndy/dyzz/20240317/64388.html")});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    EXPECT_EQ(page.out, Cp936ToUtf8(FixtureFile("detail-page.html")));
    EXPECT_THAT(page.out, HasSubstr("<title>2024年动作《海港往事》BD粤语中字_"));
}

// Each case must exit 1 with empty standard output and exactly one line on standard error.
TEST(CliTest, FailuresAreOneLineOnStandardErrorAndExitOne)
{
    FixtureServer site;
    site.on("/missing.html", ScriptedResponse::Status(404, "Not Found", "<h1>404</h1>"));
    // An 11-digit page count that does not fit in 32 bits. The error message must quote it in
    // full.
    site.on("/html/gndy/dyzz/list_23_1.html", ScriptedResponse::Ok(Utf8ToCp936("共99999999999页")));
    // A reason phrase that would retitle the terminal, in one 60 KB line.
    site.on("/hostile.html", ScriptedResponse::Raw("HTTP/1.1 502 \x1b]0;owned\x07" + std::string(60 * 1024, 'R') +
                                                   "\r\nContent-Length: 0\r\n\r\n"));
    site.on("/html/gndy/china/list_4_1.html",
            SitePage("<a href=\"/html/gndy/dyzz/20240105/" + std::string(40'000, '9') +
                     ".html\" class=\"ulink\">片名</a></table>"));
    site.on("/big-header.html",
            ScriptedResponse::Raw("HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 * 1024, 'h') + "\r\n\r\n"));
    // A port nobody listens on any more.
    const std::string goneRoot = [] {
        // The server is destroyed when the lambda returns, so only its root outlives it, and
        // connecting to that root fails.
        FixtureServer gone;
        return gone.root();
    }();

    struct Case {
        std::vector<std::string> args;
        std::string inMessage;
    };
    const std::vector<Case> cases = {
        {{"page", site.url("/missing.html")}, "404 Not Found"},
        {{"links", site.url("/missing.html")}, "404 Not Found"},
        {{"--site", site.root(), "list", "0"}, "99999999999"},
        {{"--site", goneRoot, "search", "海港"}, goneRoot},
        {{"page", site.url("/hostile.html")}, "502 ?]0;owned?RRRR"},
        {{"page", site.url("/big-header.html")}, "response header too large"},
        // A 40,000-digit file number: the message carries 200 of the page's digits.
        {{"--site", site.root(), "list", "1"},
         "file number does not fit a 32-bit integer: " + std::string(200, '9') + "…"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.inMessage;
        EXPECT_EQ(run.out, "") << c.inMessage;
        EXPECT_THAT(run.err, HasSubstr(c.inMessage));
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        // No escape byte may reach standard error, even from the reason phrase in the 502 case.
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
        EXPECT_LT(run.err.size(), 400u);
    }
}

// The cases themselves are read in-process (CommandLineTest); here only how the program reports one.
TEST(CliTest, BadUsageExitsTwo)
{
    // Each case is rejected as usage: no command at all, index 11 (index 9 works above), a site
    // root with user info, and --jobs 9 (--jobs 8 works below).
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"list", "11"},
        {"--site", "http://evil@127.0.0.1:1", "list", "0"},
        {"--links", "--jobs", "9", "list", "0"},
    };
    for (const auto& args : cases) {
        const CliRun run = RunCli(args);
        const std::string shown = ::testing::PrintToString(args);
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(LineCount(run.err), 1u) << shown << ": " << run.err;
        // Whatever the mistake, the single line ends by pointing to the help.
        EXPECT_THAT(run.err, ::testing::EndsWith("(see quenlix-cli --help)\n")) << shown;
    }
}

TEST(CliTest, HelpDescribesEveryCommand)
{
    // -h after a command still prints the full help and exits 0.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"list", "0", "-h"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        // "addresses" is the JSON key that --links adds, so the help must describe the JSON shape
        // too.
        for (const char* word : {"list INDEX [PAGE]", "search KEYWORD", "links URL", "page URL", "--site ROOT",
                                 "--json", "--links", "--jobs N", "--version", "\"addresses\""}) {
            EXPECT_THAT(run.out, HasSubstr(word));
        }
    }
}

TEST(CliTest, VersionIsTheOneStampedIntoTheProgram)
{
    // --version takes effect even after a command and its arguments.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"list", "0", "--version"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, std::string("quenlix-cli ") + build::kVersionText + "\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(std::string(build::kVersionText), "1.1.0.0");
}

// A category page of three films: the first with addresses (one twice), the second's page missing, the
// third's a damaged gzip body.
struct LinksSite {
    FixtureServer server;
    std::vector<Film> films = {
        {"甲片", "2024-01-01", "甲的简介", 1},
        {"乙片", "2024-01-02", "乙的简介", 2},
        {"丙片", "2024-01-03", "丙的简介", 3},
    };
    // Registers the list page and three detail routes. A test can register a film's route again to
    // change its answer, as the progress test does.
    LinksSite()
    {
        server.on("/html/gndy/dyzz/list_23_1.html", SitePage(CategoryPage(films, 1)));
        server.on(DetailPath(films[0]), SitePage(DetailPage({"ftp://h/2.mkv", "ftp://h/1 甲.mkv", "ftp://h/2.mkv"})));
        server.on(DetailPath(films[1]), ScriptedResponse::Status(404, "Not Found"));
        server.on(DetailPath(films[2]), ScriptedResponse::Ok("\x1F\x8B\x08 damaged"));
    }
};

TEST(CliTest, LinksGiveEveryRowItsAddressesOrItsErrorAndThenExitOne)
{
    LinksSite site;
    const CliRun json = RunCli({"--site", site.server.root(), "list", "0", "--links", "--json"});
    EXPECT_EQ(json.exitCode, 1);
    // "2 films" counts the 404 and the damaged body, yet all three rows are still printed.
    EXPECT_THAT(json.err, HasSubstr("2 films"));
    EXPECT_EQ(LineCount(json.err), 1u) << json.err;
    const auto rows = nlohmann::json::parse(json.out).at("rows");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["title"], "甲片");
    EXPECT_EQ(rows[0]["addresses"], nlohmann::json({"ftp://h/2.mkv", "ftp://h/1 甲.mkv", "ftp://h/2.mkv"}));
    EXPECT_FALSE(rows[0].contains("error"));
    EXPECT_EQ(rows[1]["error"], "404 Not Found");
    EXPECT_FALSE(rows[1].contains("addresses"));
    // The text of the decoding error is not fixed; the test only requires that it is present.
    EXPECT_FALSE(rows[2]["error"].get<std::string>().empty());
    // A failed row keeps its link, so it can still be followed by hand.
    EXPECT_EQ(rows[2]["link"], site.server.url(DetailPath(site.films[2])));

    const CliRun plain = RunCli({"--site", site.server.root(), "--links", "list", "0"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_THAT(plain.out, StartsWith("pages: 1\n"
                                      "甲片\t2024-01-01\t甲的简介\t" +
                                      site.server.url(DetailPath(site.films[0])) +
                                      "\n"
                                      "  ftp://h/2.mkv\n  ftp://h/1 甲.mkv\n  ftp://h/2.mkv\n"
                                      "乙片\t2024-01-02\t乙的简介\t" +
                                      site.server.url(DetailPath(site.films[1])) +
                                      "\n"
                                      "error: 404 Not Found\n"
                                      "丙片\t"));
    // 9 lines: the header; 甲's row plus its 3 address lines; 乙's row plus its error line; then 丙's
    // row plus its error line.
    EXPECT_EQ(LineCount(plain.out), 9u) << plain.out;
}

// Titles, intros and addresses built to act on a terminal or to pass for other lines: the plain output holds no
// control byte but tab and LF, and only address lines start with whitespace.
TEST(CliTest, PlainOutputNeverCarriesTheSitesControlCharacters)
{
    FixtureServer site;
    const std::vector<Film> films = {
        {"  dir=/tmp \x1b]0;PWNED\x07\x1b[2J", "2024-01-01", "\x1b[31mred\tintro\b\b", 1},
        {"\t\x1b[8mhidden", "2024-01-02", "\x7f\x01", 2},
    };
    site.on("/html/gndy/dyzz/list_23_1.html", SitePage(CategoryPage(films, 1)));
    site.on("/plus/search.php?kwtype=0&keyword=%B3%A4", SitePage(SearchPage(films, 1)));
    site.on(DetailPath(films[0]), SitePage(DetailPage({"ftp://h.example/\x1b]0;PWNED\x07\x1b[31m red.mkv"})));
    site.on(DetailPath(films[1]), SitePage(DetailPage({"ftp://h/a\tftp://evil.example/b.mkv"})));

    // Every output byte must be tab, LF or at least 0x20, which lets UTF-8 lead and continuation
    // bytes through. Any line that starts with a space or tab must be an indented address.
    const auto expectClean = [](const CliRun& run, const std::string& name) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char c : run.out) {
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') << static_cast<int>(c);
        }
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
                EXPECT_THAT(line, StartsWith("  ftp://"));
            }
        }
    };
    const CliRun list = RunCli({"--site", site.root(), "list", "0", "--links"});
    expectClean(list, "list --links");
    // Control bytes inside an address are percent-encoded in upper case rather than dropped, so
    // the address stays one URI.
    EXPECT_THAT(list.out, HasSubstr("\n  ftp://h.example/%1B]0;PWNED%07%1B[31m red.mkv\n"));
    EXPECT_THAT(list.out, HasSubstr("\n  ftp://h/a%09ftp://evil.example/b.mkv\n"));
    // In titles and intros each control byte becomes U+FFFD and a tab becomes a space. Leading
    // spaces are trimmed, so a title cannot pass for an address line.
    EXPECT_THAT(list.out,
                HasSubstr("\ndir=/tmp \uFFFD]0;PWNED\uFFFD\uFFFD[2J\t2024-01-01\t\uFFFD[31mred intro\uFFFD\uFFFD\t"));
    expectClean(RunCli({"--site", site.root(), "list", "0"}), "list");
    expectClean(RunCli({"--site", site.root(), "search", "长", "--links"}), "search --links");
    const CliRun links = RunCli({"links", site.url(DetailPath(films[0]))});
    expectClean(links, "links");
    EXPECT_EQ(links.out, "ftp://h.example/%1B]0;PWNED%07%1B[31m red.mkv\n");

    // JSON keeps the page's text; its addresses are one URI as well.
    const CliRun json = RunCli({"--site", site.root(), "--json", "--links", "list", "0"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto rows = nlohmann::json::parse(json.out).at("rows");
    // JSON escapes control bytes itself, so the title is compared with the raw text from the page.
    EXPECT_EQ(rows[0]["title"], films[0].title);
    EXPECT_EQ(rows[1]["addresses"], nlohmann::json({"ftp://h/a%09ftp://evil.example/b.mkv"}));
}

TEST(CliTest, SearchWithLinksSucceedsWhenEveryPageGivesAddresses)
{
    FixtureServer site;
    const std::vector<Film> films = {{"海港一", "2024-02-01", "一", 11}, {"海港二", "2024-02-02", "二", 12}};
    site.on("/plus/search.php?kwtype=0&keyword=%BA%A3%B8%DB", SitePage(SearchPage(films, 1)));
    site.on(DetailPath(films[0]), SitePage(DetailPage({"ftp://h/11.mkv"})));
    site.on(DetailPath(films[1]), SitePage(DetailPage({})));  // no address is not a failure

    const CliRun run = RunCli({"--site", site.root(), "--json", "--links", "search", "海港"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto rows = nlohmann::json::parse(run.out).at("rows");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["addresses"], nlohmann::json({"ftp://h/11.mkv"}));
    // A page with no addresses gives an empty array, not a missing key and not an error.
    EXPECT_EQ(rows[1]["addresses"], nlohmann::json::array());
}

TEST(CliTest, JobsBoundsTheDetailPagesFetchedAtOnce)
{
    struct Case {
        std::vector<std::string> jobs;
        std::size_t peak;
    };
    // Without --jobs the limit is 4. Both the --jobs N and the --jobs=N forms are accepted.
    for (const Case& c : {Case{{}, 4}, Case{{"--jobs", "2"}, 2}, Case{{"--jobs=8"}, 8}}) {
        SCOPED_TRACE(c.peak);
        FixtureServer site;
        std::vector<Film> films;
        // Twice the limit in detail pages, so a program that fetches that many at once reaches the
        // limit and holds it.
        for (int i = 0; i < 2 * static_cast<int>(c.peak); ++i) {
            films.push_back({"片" + std::to_string(i), "2024-01-01", "简介", 100 + i});
        }
        site.on("/html/gndy/dyzz/list_23_1.html", SitePage(CategoryPage(films, 1)));
        // gate.peak() must equal the limit exactly, so the program must both reach the limit and
        // never go past it.
        ConcurrencyGate gate(c.peak);
        // Answers the detail pages, which have no route of their own here.
        site.onAny([&](const std::string&) {
            gate.pass();
            return SitePage(DetailPage({"ftp://h/a.mkv"}));
        });
        std::vector<std::string> args = {"--site", site.root(), "--links", "list", "0"};
        args.insert(args.end(), c.jobs.begin(), c.jobs.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(gate.peak(), c.peak);
    }
}

TEST(CliTest, ProgressShowsOnATerminalOnlyAndIsClearedAtTheEnd)
{
    LinksSite site;
    // Replaces the 404 and the damaged answers, so all three detail pages succeed and the run
    // exits 0.
    site.server.on(DetailPath(site.films[1]), SitePage(DetailPage({"ftp://h/b.mkv"})));
    site.server.on(DetailPath(site.films[2]), SitePage(DetailPage({"ftp://h/c.mkv"})));
    const std::vector<std::string> args = {"--site", site.server.root(), "--links", "list", "0"};

    const CliRun terminal = RunCli(args, ErrTo::Terminal);
    EXPECT_EQ(terminal.exitCode, 0);
    // Each progress line starts with CR so that it redraws the one before. The count runs from 0
    // up to the number of rows.
    EXPECT_THAT(terminal.err, HasSubstr("\rdetail pages: 0/3"));
    EXPECT_THAT(terminal.err, HasSubstr("\rdetail pages: 3/3"));
    // The last bytes written are CR followed by erase-to-end-of-line, leaving the terminal line
    // blank.
    EXPECT_THAT(terminal.err, ::testing::EndsWith("\r\x1b[K"));

    const CliRun file = RunCli(args);
    EXPECT_EQ(file.exitCode, 0);
    EXPECT_EQ(file.err, "");
    // Apart from its first line, standard output is the same whether or not standard error is a
    // terminal.
    EXPECT_EQ(file.out.substr(file.out.find('\n') + 1), terminal.out.substr(terminal.out.find('\n') + 1));
}

}  // namespace
}  // namespace quenlix::test
