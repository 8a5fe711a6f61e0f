// quenlix-cli's command line read in-process: what each line asks for, the usage errors, and the help and the
// man page's synopsis against the command table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace quenlix::cli {
namespace {

using ::testing::HasSubstr;

// Builds the argv a real main would get, with the program name first, so {"list", "0"} reaches
// ParseCommandLine as argc 3. The pointers point into the caller's strings, which outlive the
// call.
CommandLine Parse(const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"quenlix-cli"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The usage error's message, or "" when the line parses.
std::string ErrorOf(const std::vector<std::string>& args)
{
    // Only UsageError is caught. Any other exception escapes and fails the test instead of passing
    // as an empty message. The parsed CommandLine itself is thrown away.
    try {
        Parse(args);
        return "";
    } catch (const UsageError& error) {
        return error.what();
    }
}

TEST(CommandLineTest, ReadsWhatEachCommandAsks)
{
    // Options come both before and after the command word, in both "--jobs=2" and "--opt VALUE"
    // forms. "-1" is read as the INDEX rather than as an option.
    const CommandLine list = Parse({"--site", "http://127.0.0.1:8936/", "list", "-1", "7", "--json", "--links",
                                    "--jobs=2", "--send", "--aria2-rpc", "http://127.0.0.1:1/jsonrpc"});
    EXPECT_EQ(list.command, Command::List);
    // The trailing slash of the given root is dropped from the stored root.
    EXPECT_EQ(list.siteRoot, "http://127.0.0.1:8936");
    EXPECT_EQ(list.categoryIndex, -1);
    // PAGE is stored as text, not as a number.
    EXPECT_EQ(list.page, "7");
    EXPECT_TRUE(list.json && list.withLinks && list.send);
    EXPECT_EQ(list.jobs, 2);
    EXPECT_EQ(list.aria2Rpc, "http://127.0.0.1:1/jsonrpc");

    // "--" ends the options: a keyword may start with dashes.
    const CommandLine search = Parse({"search", "--", "--json", "003"});
    EXPECT_EQ(search.command, Command::Search);
    EXPECT_EQ(search.keyword, "--json");
    // A page given as "003" is stored as "3". The "--json" after "--" became the keyword, so json
    // stays false.
    EXPECT_EQ(search.page, "3");
    EXPECT_FALSE(search.json);
    // Without a PAGE the search reads page "1". The keyword need not be ASCII.
    EXPECT_EQ(Parse({"search", "海港"}).page, "1");

    const CommandLine links = Parse({"links", "http://h/1.html", "--send", "--aria2-secret=s"});
    EXPECT_EQ(links.command, Command::Links);
    EXPECT_EQ(links.url, "http://h/1.html");
    EXPECT_EQ(links.aria2Secret, "s");

    // Help and version win over whatever else stands there.
    EXPECT_EQ(Parse({"fetch", "-h"}).command, Command::Help);
    EXPECT_EQ(Parse({"list", "0", "--version"}).command, Command::Version);
}

TEST(CommandLineTest, UsageErrorsSayWhatIsWrong)
{
    // Each case gives the arguments and a piece the message must contain. That is why short pieces
    // such as "INDEX" or "PAGE" are enough for the variants of one check.
    struct Case {
        std::vector<std::string> args;
        std::string inMessage;
    };
    // Covered here: no command, an unknown command, too few or too many words, INDEX outside
    // -1..10 or not a number, a PAGE that is zero, signed or too large, options missing their
    // value, and options given to a command or combination they do not apply to. For example,
    // "--jobs" with "list" but without "--links" is refused.
    const std::vector<Case> cases = {
        {{}, "no command given"},
        {{"fetch", "http://127.0.0.1:1/"}, "unknown command \"fetch\""},
        {{"list"}, "usage: quenlix-cli [--site ROOT] [--json] [--links [--jobs N] [--send [--wait]]] list INDEX [PAGE]"},
        {{"list", "0", "1", "2"}, "list INDEX [PAGE]"},
        {{"list", "11"}, "INDEX must be a number from -1 to 10"},
        {{"list", "-2"}, "INDEX"},
        {{"list", "abc"}, "INDEX"},
        {{"list", "0", "x"}, "PAGE must be a page number"},
        {{"search"}, "search KEYWORD [PAGE]"},
        {{"search", ""}, "KEYWORD must not be empty"},
        {{"search", "a", "0"}, "PAGE must be a page number from 1"},
        {{"search", "a", "+2"}, "PAGE"},
        {{"search", "a", "99999999999"}, "PAGE"},
        {{"links"}, "usage: quenlix-cli [--send [--wait]] links URL"},
        {{"page", "a", "b"}, "usage: quenlix-cli page URL"},
        {{"list", "0", "--site"}, "--site needs ROOT"},
        {{"--bogus", "list", "0"}, "unknown option --bogus"},
        {{"--json=yes", "list", "0"}, "--json takes no value"},
        {{"--json", "links", "http://127.0.0.1:1/"}, "--json applies to list, search and downloads only"},
        {{"--links", "page", "http://127.0.0.1:1/"}, "--links applies to list and search only"},
        {{"--jobs", "2", "list", "0"}, "--jobs applies to list only with --links"},
        {{"--send", "search", "a"}, "--send applies to search only with --links"},
        {{"--send", "page", "http://127.0.0.1:1/"}, "--send applies to list, search and links only"},
        {{"--aria2-rpc", "http://127.0.0.1:1/", "links", "http://h/"}, "--aria2-rpc applies to links only with --send"},
        {{"--aria2-secret", "s", "--links", "list", "0"}, "--aria2-secret applies to list only with --send"},
        {{"--aria2-rpc", "ftp://h/", "--send", "links", "http://h/"}, "--aria2-rpc needs an address"},
        {{"--links", "--jobs", "0", "list", "0"}, "--jobs needs a number from 1 to 8"},
        {{"--links", "--jobs", "9", "list", "0"}, "--jobs needs a number from 1 to 8"},
        {{"--links", "--jobs=x", "list", "0"}, "--jobs needs a number"},
        {{"--links", "list", "0", "--jobs"}, "--jobs needs N"},
        {{"--config=", "list", "0"}, "--config needs a file"},
    };
    // A line that parses gives "", which contains none of the non-empty pieces, so it fails. The
    // printed args name the case.
    for (const Case& c : cases) {
        EXPECT_THAT(ErrorOf(c.args), HasSubstr(c.inMessage)) << ::testing::PrintToString(c.args);
    }
}

// The site root takes the same check as the window and the settings file: anything that would end up inside every
// address built from it is refused.
TEST(CommandLineTest, SiteRootIsCheckedStrictly)
{
    // Pairs of given root and stored root. Any number of trailing slashes collapse, and a
    // bracketed IPv6 host with port 65535 is taken.
    const std::vector<std::pair<std::string, std::string>> taken = {
        {"http://127.0.0.1:8936", "http://127.0.0.1:8936"},
        {"http://127.0.0.1:8936///", "http://127.0.0.1:8936"},
        {"http://films.test", "http://films.test"},
        {"http://[::1]:65535", "http://[::1]:65535"},
    };
    // The accepted roots go through the "--site=ROOT" form, while the refused ones below use
    // "--site ROOT", so both spellings are exercised.
    for (const auto& [given, root] : taken) {
        EXPECT_EQ(Parse({"--site=" + given, "list", "0"}).siteRoot, root) << given;
    }
    // Refused: empty, no host, user info, fragment, query, port 0 or above 65535, an empty or
    // non-digit port, a path, an upper-case or other scheme, no scheme, and a space or tab in the
    // host. Each const char* is copied into root.
    for (const std::string root :
         {"", "http://", "http://evil@127.0.0.1:8936", "http://127.0.0.1:8936#", "http://127.0.0.1:8936?a=1",
          "http://127.0.0.1:0", "http://127.0.0.1:8936/films", "HTTP://127.0.0.1:8936", "https://127.0.0.1",
          "ftp://127.0.0.1", "127.0.0.1:8936", "http://127.0.0.1:65536", "http://127.0.0.1:", "http://127.0.0.1:80a",
          "http://a b", "http://h\t"}) {
        // Every refusal must carry the same message, whatever the flaw.
        EXPECT_THAT(ErrorOf({"--site", root, "list", "0"}), HasSubstr("--site needs a root address")) << root;
    }
}

// The man page's synopsis as plain lines: ".B quenlix-cli", ".RB [ \-\-site", ".IR ROOT ]" ... with ".br" between
// lines. In the alternating macros (.RB, .IR, ...) the words touch; in .B and .I they are spaced.
std::vector<std::string> ManSynopsis(const std::string& manPage)
{
    // Collects one string per synopsis entry. Lines before ".SH SYNOPSIS" and after the next ".SH"
    // are skipped, and ".br" closes an entry. Each macro line adds its words to the open entry.
    std::istringstream lines(manPage);
    std::vector<std::string> synopsis;
    std::string current;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".SH")) {
            // Any later section heading sets inside back to false, so only the SYNOPSIS section is
            // read.
            inside = line == ".SH SYNOPSIS";
            continue;
        }
        if (!inside) {
            continue;
        }
        // The entry is pushed as it stands, even if no macro line filled it.
        if (line == ".br") {
            synopsis.push_back(current);
            current.clear();
            continue;
        }
        // With no space, macro is the whole line, and the word loop below does not run because
        // npos is not below the line's size.
        const std::size_t space = line.find(' ');
        const std::string macro = line.substr(0, space);
        // Alternating macros such as ".RB" and ".IR" are three characters long, while ".B" and
        // ".I" are two. For example, ".RB [ \-\-site" gives "[\-\-site", and ".IR ROOT ]" gives
        // "ROOT]". The entry then reads "[\-\-site ROOT]".
        const bool alternating = macro.size() == 3;
        std::vector<std::string> words;
        for (std::size_t at = space; at < line.size();) {
            at = line.find_first_not_of(' ', at);
            if (at == std::string::npos) {
                break;
            }
            const bool quoted = line[at] == '"';
            // A quoted word runs to its closing quote, so it may hold spaces. Any other word ends
            // at the next space or at the end of the line.
            const std::size_t end = quoted ? line.find('"', at + 1) : std::min(line.find(' ', at), line.size());
            // The quotes themselves are left out of the word.
            words.push_back(line.substr(at + (quoted ? 1 : 0), end - at - (quoted ? 1 : 0)));
            // After a quoted word, the scan resumes past the closing quote.
            at = end + (quoted ? 1 : 0);
        }
        std::string text;
        for (const std::string& word : words) {
            text += (alternating || text.empty() ? "" : " ") + word;
        }
        // Successive macro lines of one entry are joined by a single space.
        current += (current.empty() ? "" : " ") + text;
    }
    // The last entry has no ".br" after it, so it is flushed here.
    if (!current.empty()) {
        synopsis.push_back(current);
    }
    for (std::string& entry : synopsis) {
        // Erasing the backslash leaves the '-' at the same position, and the search resumes there.
        // "\-\-site" thus becomes "--site".
        for (std::size_t at = entry.find("\\-"); at != std::string::npos; at = entry.find("\\-", at)) {
            entry.erase(at, 1);
        }
    }
    return synopsis;
}

// For each command row, the help must show "  quenlix-cli " plus the row's synopsis, then on the
// next line the first line of its help indented six spaces. The man page must list the same
// synopses in table order, followed by the help and version line.
TEST(CommandLineTest, HelpAndManPageFollowTheTable)
{
    std::vector<std::string> expected;
    for (const CommandRow& row : Commands()) {
        expected.push_back("quenlix-cli " + Synopsis(row));
        EXPECT_THAT(UsageText(), HasSubstr("\n  " + expected.back() + "\n      " +
                                           std::string(row.help.substr(0, row.help.find('\n')))));
    }
    expected.emplace_back("quenlix-cli --help | --version");
    for (const OptionRow& option : Options()) {
        // Each option name must appear with a space on both sides, so it is not only part of a
        // longer word.
        EXPECT_THAT(UsageText(), HasSubstr(" " + std::string(option.name) + " ")) << option.name;
    }

    std::ifstream file(QUENLIX_MAN_PAGE);
    // Stops the test when the man page at the QUENLIX_MAN_PAGE path cannot be opened, rather than
    // comparing an empty synopsis.
    ASSERT_TRUE(file) << QUENLIX_MAN_PAGE;
    std::ostringstream manPage;
    manPage << file.rdbuf();
    // The comparison is exact, order included, after ManSynopsis has turned "\-" into "-".
    EXPECT_EQ(ManSynopsis(manPage.str()), expected);
}

}  // namespace
}  // namespace quenlix::cli
