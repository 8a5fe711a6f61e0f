// quenlix-cli details: the real program against a scripted detail page whose addresses point at a real FTP
// server, so every size and every failure is one a user would meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/CodePage.h"
#include "tests/support/DownloadServers.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

// Puts the built program's path in front of the arguments. RunProgram gives back the exit code and
// both output streams.
ProgramRun Cli(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {QUENLIX_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

// A detail page in the site's code page: its fields, then a link to each address.
std::string DetailPage(const std::string& fields, const std::vector<std::string>& addresses)
{
    // The page follows the site's layout: a Zoom div, a paragraph of fields, the address marker
    // paragraph, then one table with one link for each address.
    std::string page = "<html><body><div id=\"Zoom\"><p>" + fields + "</p><p>【下载地址】</p>";
    for (const std::string& address : addresses) {
        page += "<table><tr><td><a href=\"" + address + "\">" + address + "</a></td></tr></table>";
    }
    // The whole page is converted to the site's code page, so the program has to decode it before
    // it can read any field.
    return Utf8ToCp936(page + "</div></body></html>");
}

class CliDetails : public ::testing::Test {
protected:
    // ftp_ is declared before present_ and missing_, so its root exists when they are built. Only
    // present_ is served, with 4321 bytes. missing_ is never served, so asking for its size fails.
    // The first name also holds a space.
    CliDetails() : present_(ftp_.root() + "/12/海港往事 1080p.mkv"), missing_(ftp_.root() + "/12/海港往事.720p.mkv")
    {
        ftp_.serve(present_, std::string(4321, 'x'));
        // The field labels carry full-width spaces. The second field runs onto a continuation
        // line, and that line holds a tab and an ESC sequence, so the test covers joining lines,
        // turning tabs into spaces and handling control characters.
        site_.on("/film.html", ScriptedResponse::Ok(DetailPage("◎译　　名　Harbour Days<br />◎主　　演　梁 甲<br />"
                                                               "　　　　　　陈\t乙\x1B[2J<br />◎简　　介　港口。",
                                                               {present_, missing_})));
    }

    FtpServer ftp_;
    FixtureServer site_;
    std::string present_;
    std::string missing_;
};

TEST_F(CliDetails, JsonGivesFieldsAndEachFileWithItsSizeOrWhyNot)
{
    // --sizes makes the program ask the FTP server for each file's size. A file it cannot reach
    // gets an error in place of a size.
    const ProgramRun run = Cli({"details", "--sizes", site_.url("/film.html"), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // In JSON the labels lose their inner spaces and the continuation line is joined with a
    // newline. The tab becomes a space, while the ESC byte stays as it is, because JSON escapes
    // it.
    const nlohmann::json expected = {
        {"fields",
         {{{"label", "译名"}, {"value", "Harbour Days"}},
          {{"label", "主演"}, {"value", "梁 甲\n陈 乙\x1B[2J"}},
          {{"label", "简介"}, {"value", "港口。"}}}},
        {"files",
         {{{"address", present_}, {"name", "海港往事 1080p.mkv"}, {"size", 4321}},
          {{"address", missing_}, {"name", "海港往事.720p.mkv"}, {"error", "file not found"}}}},
    };
    EXPECT_EQ(nlohmann::json::parse(run.out), expected) << run.out;
    // Without --sizes neither key is there: nothing was asked.
    const nlohmann::json bare = nlohmann::json::parse(Cli({"details", "--json", site_.url("/film.html")}).out);
    // The first file has just its address and name: there is no size and no error key.
    EXPECT_EQ(bare["files"][0], (nlohmann::json{{"address", present_}, {"name", "海港往事 1080p.mkv"}}));
}

TEST_F(CliDetails, PlainOutputKeepsTheSiteTextOnItsLines)
{
    const ProgramRun run = Cli({"details", "--sizes", site_.url("/film.html")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string server = ftp_.root().substr(6);
    // Plain output replaces ESC with U+FFFD (bytes EF BF BD), so no terminal sequence gets
    // through. The size shows as 4321 / 1024 = 4.22, printed as 4.2 KB next to the exact byte
    // count.
    EXPECT_EQ(run.out, "fields: 3\n"
                       "译名\tHarbour Days\n"
                       "主演\t梁 甲\n"
                       "\t陈 乙\xEF\xBF\xBD[2J\n"
                       "简介\t港口。\n"
                       "files: 2\n"
                       "海港往事 1080p.mkv\t" +
                           server + "\t4.2 KB (4321 bytes)\t" + present_ +
                           "\n"
                           "海港往事.720p.mkv\t" +
                           server + "\tunreachable: file not found\t" + missing_ + "\n");
}

TEST_F(CliDetails, BadUsageAndAFailedFetchSayWhyOnOneLine)
{
    const ProgramRun help = Cli({"--help", "details"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: quenlix-cli details URL [--json] [--sizes]\n")) << help.out;

    // Usage errors exit with 2 and print the usage line. A fetch that fails exits with 1 and gives
    // the HTTP status. Every case writes exactly one line to stderr.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"details"}, 2, "quenlix-cli: usage: quenlix-cli details URL [--json] [--sizes] (see quenlix-cli --help)\n"},
        {{"details", "a", "b"},
         2,
         "quenlix-cli: usage: quenlix-cli details URL [--json] [--sizes] (see quenlix-cli --help)\n"},
        {{"details", "--links", site_.url("/film.html")},
         2,
         "quenlix-cli: --links does not apply to details; usage: quenlix-cli details URL [--json] [--sizes] (see "
         "quenlix-cli --help)\n"},
        {{"--site", "http://127.0.0.1:1", "details", site_.url("/film.html")},
         2,
         "quenlix-cli: --site does not apply to details; usage: quenlix-cli details URL [--json] [--sizes] (see "
         "quenlix-cli --help)\n"},
        {{"details", site_.url("/gone.html")},
         1,
         "quenlix-cli: fetching " + site_.url("/gone.html") + " failed: 404 Not Found\n"},
    };
    // Each case must leave stdout empty, so nothing partial is printed before a failure.
    for (const auto& [args, exitCode, err] : cases) {
        // The last argument tells the cases apart in a failure report.
        SCOPED_TRACE(args.back());
        const ProgramRun run = Cli(args);
        EXPECT_EQ(run.exitCode, exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, err);
    }
}

}  // namespace
}  // namespace quenlix::test
