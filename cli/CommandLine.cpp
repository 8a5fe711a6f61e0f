#include "cli/CommandLine.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "site/Addresses.h"
#include "site/DetailLinksBatch.h"
#include "startup/Settings.h"

namespace quenlix::cli {
namespace {

constexpr int kMaxJobs = static_cast<int>(kMaxDetailFetches);

int ParseCategoryIndex(const std::string& text)
{
    int index = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, index);
    if (text.empty() || error != std::errc() || stop != end || !IsCategoryIndex(index)) {
        throw UsageError("INDEX must be a number from -1 to " + std::to_string(CategoryBoxItems().size() - 1) +
                         ", not \"" + text + "\"");
    }
    return index;
}

std::string CheckPage(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        throw UsageError("PAGE must be a page number, not \"" + text + "\"");
    }
    return text;
}

std::string CheckSiteRoot(std::string root)
{
    // Addresses are built as root + "/path", so a trailing slash would double up.
    while (!root.empty() && root.back() == '/') {
        root.pop_back();
    }
    if (root.empty()) {
        throw UsageError("--site needs a root address such as http://127.0.0.1:8936");
    }
    return root;
}

int ParseJobs(std::string_view text)
{
    int jobs = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, jobs);
    if (text.empty() || error != std::errc() || stop != end || jobs < 1 || jobs > kMaxJobs) {
        throw UsageError("--jobs needs a number from 1 to " + std::to_string(kMaxJobs) + ", not \"" +
                         std::string(text) + "\"");
    }
    return jobs;
}

// The value of "--name VALUE" or "--name=VALUE"; nothing when arg is another option.
std::optional<std::string> OptionValue(std::string_view arg, std::string_view name, int argc, const char* const argv[],
                                       int& i)
{
    if (arg == name) {
        if (i + 1 >= argc) {
            throw UsageError(std::string(name) + " needs a value");
        }
        return std::string(argv[++i]);
    }
    if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
        return std::string(arg.substr(name.size() + 1));
    }
    return std::nullopt;
}

void ExpectWords(const std::vector<std::string>& words, std::size_t least, std::size_t most, const char* form)
{
    const std::size_t given = words.size() - 1;
    if (given < least || given > most) {
        throw UsageError(std::string("usage: quenlix-cli ") + form);
    }
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const argv[])
{
    CommandLine line;
    bool help = false;
    bool version = false;
    bool jobsGiven = false;
    bool optionsEnded = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // "-1" is a category index, so only "--name" and "-h" are options.
        if (optionsEnded || !(arg.starts_with("--") || arg == "-h")) {
            words.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--json") {
            line.json = true;
        } else if (arg == "--links") {
            line.withLinks = true;
        } else if (arg == "--jobs") {
            if (i + 1 >= argc) {
                throw UsageError("--jobs needs a number from 1 to " + std::to_string(kMaxJobs));
            }
            line.jobs = ParseJobs(argv[++i]);
            jobsGiven = true;
        } else if (arg.starts_with("--jobs=")) {
            line.jobs = ParseJobs(arg.substr(7));
            jobsGiven = true;
        } else if (arg == "--site") {
            if (i + 1 >= argc) {
                throw UsageError("--site needs a root address such as http://127.0.0.1:8936");
            }
            line.siteRoot = CheckSiteRoot(argv[++i]);
        } else if (arg.starts_with("--site=")) {
            line.siteRoot = CheckSiteRoot(std::string(arg.substr(7)));
        } else if (arg == "--send") {
            line.send = true;
        } else if (arg == "--wait") {
            line.wait = true;
        } else if (const auto value = OptionValue(arg, "--config", argc, argv, i)) {
            if (value->empty()) {
                throw UsageError("--config needs a file");
            }
            line.configFile = *value;
        } else if (const auto rpc = OptionValue(arg, "--aria2-rpc", argc, argv, i)) {
            if (!IsHttpAddress(*rpc)) {
                throw UsageError("--aria2-rpc needs an address such as http://127.0.0.1:6800/jsonrpc");
            }
            line.aria2Rpc = *rpc;
        } else if (const auto secret = OptionValue(arg, "--aria2-secret", argc, argv, i)) {
            line.aria2Secret = *secret;
        } else {
            throw UsageError("unknown option " + std::string(arg));
        }
    }
    if (help) {
        line.command = Command::Help;
        return line;
    }
    if (version) {
        line.command = Command::Version;
        return line;
    }
    if (words.empty()) {
        throw UsageError("no command given");
    }

    const std::string& name = words[0];
    if (name == "page") {
        ExpectWords(words, 1, 1, "page URL");
        line.command = Command::Page;
        line.url = words[1];
    } else if (name == "links") {
        ExpectWords(words, 1, 1, "[--send] links URL");
        line.command = Command::Links;
        line.url = words[1];
    } else if (name == "list") {
        ExpectWords(words, 1, 2, "[--site ROOT] [--json] [--links [--jobs N] [--send]] list INDEX [PAGE]");
        line.command = Command::List;
        line.categoryIndex = ParseCategoryIndex(words[1]);
        if (words.size() > 2) {
            line.page = CheckPage(words[2]);
        }
    } else if (name == "search") {
        ExpectWords(words, 1, 1, "[--site ROOT] [--json] [--links [--jobs N] [--send]] search KEYWORD");
        line.command = Command::Search;
        line.keyword = words[1];
        if (line.keyword.empty()) {
            throw UsageError("KEYWORD must not be empty");
        }
    } else if (name == "downloads") {
        ExpectWords(words, 0, 0, "[--json] downloads");
        line.command = Command::Downloads;
    } else {
        throw UsageError("unknown command \"" + name + "\"");
    }
    if (line.json && line.command != Command::List && line.command != Command::Search &&
        line.command != Command::Downloads) {
        throw UsageError("--json applies to list, search and downloads only");
    }
    if (line.wait && !line.send) {
        throw UsageError("--wait applies with --send only");
    }
    if (line.withLinks && line.command != Command::List && line.command != Command::Search) {
        throw UsageError("--links applies to list and search only");
    }
    if (line.send && line.command != Command::Links && !line.withLinks) {
        throw UsageError("--send applies to links, and to list and search with --links");
    }
    if ((line.aria2Rpc || line.aria2Secret) && !line.send && line.command != Command::Downloads) {
        throw UsageError("--aria2-rpc and --aria2-secret apply with --send and downloads only");
    }
    if (jobsGiven && !line.withLinks) {
        throw UsageError("--jobs applies with --links only");
    }
    return line;
}

namespace {

// The categories as the help lists them, six a line: "0 最新电影  1 国内电影 ...  -1 the same list as 0".
std::string CategoryList()
{
    constexpr std::size_t kPerLine = 6;
    std::string list;
    std::size_t onLine = 0;
    const auto add = [&](const std::string& entry) {
        list += onLine == 0 ? "        " : "  ";
        list += entry;
        if (++onLine == kPerLine) {
            list += "\n";
            onLine = 0;
        }
    };
    for (const CategoryPath& category : CategoryBoxItems()) {
        add(std::to_string(category.index) + " " + std::string(category.item));
    }
    add("-1 the same list as 0");
    if (onLine != 0) {
        list += "\n";
    }
    return list;
}

}  // namespace

const std::string& UsageText()
{
    static const std::string text = R"(quenlix-cli: the film site client on the command line. Output is UTF-8.

Usage:
  quenlix-cli [--site ROOT] [--json] [--links [--jobs N] [--send]] list INDEX [PAGE]
      The films on page PAGE (default 1) of category INDEX:
)" + CategoryList() + R"(  quenlix-cli [--site ROOT] [--json] [--links [--jobs N] [--send]] search KEYWORD
      The films the site's search finds for KEYWORD.
  quenlix-cli [--send [--wait]] links URL
      The ftp download addresses on the detail page at URL, one a line.
  quenlix-cli [--json] downloads
      Every download Quenlix sent that aria2 still knows: GID, state, bytes and progress.
  quenlix-cli page URL
      The page at URL, decoded from code page 936.
  quenlix-cli --help
      This text.
  quenlix-cli --version
      The program's name and version, such as "quenlix-cli 1.1.0.0".

Output of list and search: a line "pages: N" ("pages: -" when the page names no count), then one line
a film: title, date, intro and detail page address, separated by tabs. With --links, each film's line is
followed by its ftp addresses in page order, one a line, each indented by two spaces; a film whose detail
page could not be read gets one line "error: WHY" instead. Only address lines start with whitespace.

In plain output, control characters in the site's text show as U+FFFD and a tab as a space; a title's
leading spaces are dropped and an empty title shows as "-". --json keeps the text exactly. Control
characters inside an ftp address are percent-encoded (%1B, %09) in every output.

With --send, every address is also handed to aria2 (JSON-RPC aria2.addUri) and its line reads
"GID<TAB>ADDRESS" ("-<TAB>ADDRESS" for an address not sent); with --json each row also has
"gids": ["GID" or null, ...] beside "addresses". An address aria2 already has is not sent again.

Options (before or after the command and its arguments; "--" ends them):
  --site ROOT   use ROOT (such as http://127.0.0.1:8936) instead of the settings file's site root
  --config FILE read the settings from FILE instead of $XDG_CONFIG_HOME/quenlix/quenlix.conf
                (~/.config/quenlix/quenlix.conf)
  --json        print list and search results as one JSON object:
                {"pageCount": N or null, "rows": [{"title", "date", "intro", "link" (or null)}]}
                with --links each row also has "addresses": ["ftp://...", ...] or "error": "WHY"
  --links       list and search: also fetch every film's detail page and give its ftp addresses; a
                counter on standard error shows the progress when that is a terminal
  --jobs N      with --links: fetch at most N detail pages at once, 1 to 8 (default 4)
  --send        links, and list and search with --links: hand every address to aria2
  --wait        with --send: wait until every sent download ends (exit 1 when any failed)
  --aria2-rpc URL     with --send: aria2's JSON-RPC address instead of the settings file's
                      (default http://127.0.0.1:6800/jsonrpc)
  --aria2-secret TOKEN
                with --send: aria2's --rpc-secret instead of the settings file's; the environment
                variable QUENLIX_ARIA2_SECRET sets it too and keeps it out of the process list
  -h, --help    print this text
  --version     print the version

Exit status: 0 done, 1 the fetch or the page failed or aria2 did not take every address (one line on
standard error; with --links, every row is still printed when some detail pages failed), 2 bad usage or a
bad settings file value the command needs.
)";
    return text;
}

}  // namespace quenlix::cli
