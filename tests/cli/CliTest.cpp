#include <fcntl.h>
#include <spawn.h>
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

#include "site/CodePage.h"
#include "tests/support/FixtureServer.h"

extern char** environ;

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the real quenlix-cli with the given arguments, its output caught in files.
CliRun RunCli(const std::vector<std::string>& args)
{
    char folderTemplate[] = "/tmp/quenlix-cli-test-XXXXXX";
    const std::filesystem::path folder = mkdtemp(folderTemplate);
    const std::string outPath = folder / "out";
    const std::string errPath = folder / "err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char*> argv;
    std::string program = QUENLIX_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    CliRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = ReadFile(outPath);
        run.err = ReadFile(errPath);
    }
    std::filesystem::remove_all(folder);
    return run;
}

// Fixture pages are kept as UTF-8 with LF line ends; the site sends code page 936 with CR LF.
std::string SitePage(const std::string& name)
{
    const auto utf8 = ReadFile(std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name);
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return Utf8ToCp936(crlf);
}

std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CliTest, ListAsJsonWithOptionsOnBothSides)
{
    FixtureServer site;
    site.on("/html/gndy/dyzz/list_23_1.html", ScriptedResponse::Ok(SitePage("category-page.html")));

    const CliRun run = RunCli({"--site", site.root(), "list", "0", "1", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["pageCount"], 7);
    ASSERT_EQ(json["rows"].size(), 25u);
    const auto& first = json["rows"][0];
    EXPECT_EQ(first["title"], "2024年剧情《青山夜雨》HD国语中字");
    EXPECT_EQ(first["date"], "2024-03-18");
    EXPECT_EQ(first["intro"], "◎译　　名　Night Rain on Green Hills ◎年　　代　2024 ◎产　　地　中国大陆 ◎类　　别　剧情");
    EXPECT_EQ(first["link"], site.root() + "/html/gndy/dyzz/20240318/64390.html");
    EXPECT_EQ(json["rows"][24]["link"], site.root() + "/html/gndy/dyzz/20240223/64298.html");
}

TEST(CliTest, ListPlainLinesAndTheDefaultPage)
{
    FixtureServer site;
    site.on("/html/game/list_19_1.html", ScriptedResponse::Ok(SitePage("category-page.html")));
    // Category -1 is the same list as 0; this page names no page count.
    site.on("/html/gndy/dyzz/list_23_2.html",
            ScriptedResponse::Ok(Utf8ToCp936("<a href=\"/html/gndy/dyzz/20240105/7.html\" class=\"ulink\">片名</a></table>")));

    const CliRun game = RunCli({"list", "9", "--site", site.root()});
    ASSERT_EQ(game.exitCode, 0) << game.err;
    EXPECT_THAT(game.out, StartsWith("pages: 7\n"
                                     "2024年剧情《青山夜雨》HD国语中字\t2024-03-18\t"
                                     "◎译　　名　Night Rain on Green Hills ◎年　　代　2024 ◎产　　地　中国大陆 ◎类　　别　剧情\t" +
                                     site.root() + "/html/gndy/dyzz/20240318/64390.html\n"));
    EXPECT_EQ(LineCount(game.out), 26u);

    const CliRun unselected = RunCli({"--site=" + site.root() + "/", "list", "-1", "2"});
    ASSERT_EQ(unselected.exitCode, 0) << unselected.err;
    EXPECT_EQ(unselected.out, "pages: -\n片名\t\t\t" + site.root() + "/html/gndy/dyzz/20240105/7.html\n");
}

TEST(CliTest, SearchSendsTheKeywordInCodePage936)
{
    FixtureServer site;
    site.on("/plus/search.php?kwtype=0&keyword=%BA%A3%B8%DB", ScriptedResponse::Ok(SitePage("search-page.html")));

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
    EXPECT_EQ(nlohmann::json::parse(empty.out), nlohmann::json::parse(R"({"pageCount": null, "rows": []})"));
}

TEST(CliTest, LinksAndPage)
{
    FixtureServer site;
    site.on("/html/gndy/dyzz/20240317/64388.html", ScriptedResponse::Ok(SitePage("detail-page.html")));

    const CliRun links = RunCli({"links", site.url("/html/gndy/dyzz/20240317/64388.html")});
    ASSERT_EQ(links.exitCode, 0) << links.err;
    EXPECT_EQ(links.out,
              "ftp://files.quenlix-demo.test:2121/海港往事.BD.1080p.粤语中字.mkv\n"
              "ftp://files.quenlix-demo.test:2121/海港往事.BD.720p.粤语中字.mkv\n"
              "ftp://files.quenlix-demo.test:2121/海港往事.BD.1080p.粤语中字.mkv\n");

    const CliRun page = RunCli({"page", site.url("/html/gndy/dyzz/20240317/64388.html")});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    EXPECT_EQ(page.out, Cp936ToUtf8(SitePage("detail-page.html")));
    EXPECT_THAT(page.out, HasSubstr("<title>2024年动作《海港往事》BD粤语中字_"));
}

TEST(CliTest, FailuresAreOneLineOnStandardErrorAndExitOne)
{
    FixtureServer site;
    site.on("/missing.html", ScriptedResponse::Status(404, "Not Found", "<h1>404</h1>"));
    site.on("/html/gndy/dyzz/list_23_1.html", ScriptedResponse::Ok(Utf8ToCp936("共99999999999页")));
    // A reason phrase that would retitle the terminal, in one 60 KB line.
    site.on("/hostile.html", ScriptedResponse::Raw("HTTP/1.1 502 \x1b]0;owned\x07" + std::string(60 * 1024, 'R') +
                                                   "\r\nContent-Length: 0\r\n\r\n"));
    site.on("/big-header.html", ScriptedResponse::Raw("HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 * 1024, 'h') +
                                                      "\r\n\r\n"));
    // A port nobody listens on any more.
    const std::string goneRoot = [] {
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
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.inMessage;
        EXPECT_EQ(run.out, "") << c.inMessage;
        EXPECT_THAT(run.err, HasSubstr(c.inMessage));
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
        EXPECT_LT(run.err.size(), 400u);
    }
}

TEST(CliTest, BadUsageExitsTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"fetch", "http://127.0.0.1:1/"},
        {"list"},
        {"list", "11"},
        {"list", "-2"},
        {"list", "abc"},
        {"list", "0", "x"},
        {"list", "0", "1", "2"},
        {"search"},
        {"search", ""},
        {"links"},
        {"page", "a", "b"},
        {"list", "0", "--site"},
        {"--site", "", "list", "0"},
        {"--bogus", "list", "0"},
        {"--json", "links", "http://127.0.0.1:1/"},
    };
    for (const auto& args : cases) {
        const CliRun run = RunCli(args);
        const std::string shown = ::testing::PrintToString(args);
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(LineCount(run.err), 1u) << shown << ": " << run.err;
    }
}

TEST(CliTest, HelpDescribesEveryCommand)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"list", "0", "-h"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        for (const char* word : {"list INDEX [PAGE]", "search KEYWORD", "links URL", "page URL", "--site ROOT", "--json"}) {
            EXPECT_THAT(run.out, HasSubstr(word));
        }
    }
}

}  // namespace
}  // namespace quenlix::test
