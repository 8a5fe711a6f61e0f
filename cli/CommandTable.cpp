// quenlix-cli's options and commands: one row each. The parser, its usage errors, the help text and the man
// page's synopsis all follow these rows.
#include <charconv>
#include <string_view>

#include "cli/CommandLine.h"
#include "site/Addresses.h"
#include "site/DetailLinksBatch.h"
#include "settings/Settings.h"

namespace quenlix::cli {
namespace {

// The range check and the error message of --jobs follow this constant, but the help row for
// --jobs writes its range out as fixed text.
constexpr int kMaxJobs = static_cast<int>(kMaxDetailFetches);

// text as a whole int, or nothing.
std::optional<int> WholeNumber(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts a leading minus but no plus or spaces. The whole text must be consumed,
    // so "-1" gives -1, while "+3", " 4" and "12x" give nothing. A number out of int's range sets
    // an error and also gives nothing.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

void TakeSite(CommandLine& line, const std::string& value)
{
    // The window's and the settings file's check: a user part, a path or a fragment would end up in every
    // address built from the root.
    const std::optional<std::string> root = CheckedSiteRoot(value);
    if (!root) {
        throw UsageError("--site needs a root address http://HOST[:PORT] without a path, such as "
                         "http://127.0.0.1:8936, not \"" +
                         value + "\"");
    }
    // The string CheckedSiteRoot returns is stored, not value as typed.
    line.siteRoot = *root;
}

void TakeConfig(CommandLine& line, const std::string& value)
{
    // Reached with "--config=" or an empty separate argument.
    if (value.empty()) {
        throw UsageError("--config needs a file");
    }
    line.configFile = value;
}

void TakeJobs(CommandLine& line, const std::string& value)
{
    const std::optional<int> jobs = WholeNumber(value);
    // "0", "-2", "3x" and anything above kMaxJobs are refused, and the message names the accepted
    // range.
    if (!jobs || *jobs < 1 || *jobs > kMaxJobs) {
        throw UsageError("--jobs needs a number from 1 to " + std::to_string(kMaxJobs) + ", not \"" + value + "\"");
    }
    line.jobs = *jobs;
}

void TakeAria2Rpc(CommandLine& line, const std::string& value)
{
    if (!IsHttpAddress(value)) {
        throw UsageError("--aria2-rpc needs an address such as http://127.0.0.1:6800/jsonrpc");
    }
    line.aria2Rpc = value;
}

// Each row gives the name, the value's name, everywhere, the help text and the take callback. Only
// --site, --config, --help and --version are accepted with every command. The rest are accepted
// only where a command's Applies list names them. Flag options get an empty value, which their
// lambdas ignore.
const std::vector<OptionRow> kOptions = {
    {"--site", "ROOT", true,
     "use ROOT (such as http://127.0.0.1:8936) instead of the settings file's site root; http only,\n"
     "no user, path, query or fragment",
     TakeSite},
    {"--config", "FILE", true,
     "read the settings from FILE instead of $XDG_CONFIG_HOME/quenlix/quenlix.conf\n"
     "(~/.config/quenlix/quenlix.conf)",
     TakeConfig},
    {"--json", "", false,
     "print list and search results as one JSON object:\n"
     "{\"pageCount\": N or null, \"rows\": [{\"title\", \"date\", \"intro\", \"link\" (or null)}]}\n"
     "with --links each row also has \"addresses\": [\"ftp://...\", ...] or \"error\": \"WHY\"",
     [](CommandLine& line, const std::string&) { line.json = true; }},
    {"--links", "", false,
     "list and search: also fetch every film's detail page and give its ftp addresses; a\n"
     "counter on standard error shows the progress when that is a terminal",
     [](CommandLine& line, const std::string&) { line.withLinks = true; }},
    {"--jobs", "N", false, "with --links: fetch at most N detail pages at once, 1 to 8 (default 4)", TakeJobs},
    {"--send", "", false, "links, and list and search with --links: hand every address to aria2",
     [](CommandLine& line, const std::string&) { line.send = true; }},
    {"--wait", "", false, "with --send: wait until every sent download ends (exit 1 when any failed)",
     [](CommandLine& line, const std::string&) { line.wait = true; }},
    {"--aria2-rpc", "URL", false,
     "with --send: aria2's JSON-RPC address instead of the settings file's\n"
     "(default http://127.0.0.1:6800/jsonrpc)",
     TakeAria2Rpc},
    {"--aria2-secret", "TOKEN", false,
     "with --send: aria2's --rpc-secret instead of the settings file's; the environment\n"
     "variable QUENLIX_ARIA2_SECRET sets it too and keeps it out of the process list",
     [](CommandLine& line, const std::string& value) { line.aria2Secret = value; }},
    {"--help", "", true, "print this text"},
    {"--version", "", true, "print the version"},
};

void ReadPageAndLinks(CommandLine& line, std::span<const std::string> arguments)
{
    // The row's least and most are both 1, so arguments[0] exists. The URL is not checked here.
    line.url = arguments[0];
}

void ReadList(CommandLine& line, std::span<const std::string> arguments)
{
    const std::optional<int> index = WholeNumber(arguments[0]);
    // Because WholeNumber accepts a minus, -1 can reach IsCategoryIndex. The message's upper bound
    // is the number of category entries less one.
    if (!index || !IsCategoryIndex(*index)) {
        throw UsageError("INDEX must be a number from -1 to " + std::to_string(CategoryBoxItems().size() - 1) +
                         ", not \"" + arguments[0] + "\"");
    }
    line.categoryIndex = *index;
    if (arguments.size() > 1) {
        // The list address takes the page as written.
        if (arguments[1].empty() || arguments[1].find_first_not_of("0123456789") != std::string::npos) {
            throw UsageError("PAGE must be a page number, not \"" + arguments[1] + "\"");
        }
        line.page = arguments[1];
    }
}

void ReadSearch(CommandLine& line, std::span<const std::string> arguments)
{
    line.keyword = arguments[0];
    if (line.keyword.empty()) {
        throw UsageError("KEYWORD must not be empty");
    }
    if (arguments.size() > 1) {
        // Pages of a search are counted from 1; the site's pager gives the address of each.
        const std::optional<int> page = WholeNumber(arguments[1]);
        // The text must be digits and at least 1, then it is rewritten from the number, so "007"
        // is stored as "7", and "0" or "-2" throw.
        if (!page || *page < 1 || arguments[1].find_first_not_of("0123456789") != std::string::npos) {
            throw UsageError("PAGE must be a page number from 1, not \"" + arguments[1] + "\"");
        }
        line.page = std::to_string(*page);
    }
}

// The categories as the help lists them, six a line: "0 最新电影  1 国内电影 ...  -1 the same list as 0".
std::string CategoryList()
{
    constexpr std::size_t kPerLine = 6;
    std::string list;
    std::size_t onLine = 0;
    // Entries are separated by two spaces, and a newline follows every sixth. With seven
    // categories plus the "-1" entry, the first line holds six and the second holds two.
    const auto add = [&](const std::string& entry) {
        list += onLine == 0 ? "" : "  ";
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
    // A final newline is added only when the last line was not already closed by the sixth entry.
    if (onLine != 0) {
        list += "\n";
    }
    return list;
}

// needs forms chains: --wait needs --send, and --send needs --links, so --wait with list requires
// all three. The aria2 options are accepted but left out of the usage line.
const std::vector<Applies> kListingOptions = {
    {"--site"},
    {"--json"},
    {"--links"},
    {"--jobs", "--links"},
    {"--send", "--links"},
    {"--wait", "--send"},
    {"--aria2-rpc", "--send", false},
    {"--aria2-secret", "--send", false},
};

// least and most bound the count of the command's own words. The downloads row has no read
// function, so it keeps its words in arguments, of which it takes none. Its aria2 options need no
// other option. Only list adds help lines at run time.
const std::vector<CommandRow> kCommands = {
    {"list", Command::List, "INDEX [PAGE]", 1, 2, kListingOptions,
     "The films on page PAGE (default 1) of category INDEX:", ReadList, CategoryList},
    {"search", Command::Search, "KEYWORD [PAGE]", 1, 2, kListingOptions,
     "The films the site's search finds for KEYWORD, on page PAGE of the results (default 1).", ReadSearch},
    {"links",
     Command::Links,
     "URL",
     1,
     1,
     {{"--send"}, {"--wait", "--send"}, {"--aria2-rpc", "--send", false}, {"--aria2-secret", "--send", false}},
     "The ftp download addresses on the detail page at URL, one a line.",
     ReadPageAndLinks},
    {"downloads",
     Command::Downloads,
     "",
     0,
     0,
     {{"--json"}, {"--aria2-rpc", "", false}, {"--aria2-secret", "", false}},
     "Every download Quenlix sent that aria2 still knows: GID, state, bytes and progress."},
    {"page", Command::Page, "URL", 1, 1, {}, "The page at URL, decoded from code page 936.", ReadPageAndLinks},
};

}  // namespace

std::span<const OptionRow> Options()
{
    // The span views a namespace-scope vector and stays valid for the rest of the program.
    return kOptions;
}

std::span<const CommandRow> Commands()
{
    return kCommands;
}

}  // namespace quenlix::cli
