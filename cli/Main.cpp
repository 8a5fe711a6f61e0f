// quenlix-cli: lists, searches and download links of the film site, printed as UTF-8.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/CommandLine.h"
#include "aria2/ManagedAria2.h"
#include "cli/DetailsCommand.h"
#include "cli/DownloadsCommand.h"
#include "cli/FailureText.h"
#include "cli/LibraryCommands.h"
#include "cli/ListingOutput.h"
#include "cli/PlainField.h"
#include "cli/RowAddresses.h"
#include "cli/SendAddresses.h"
#include "site/Addresses.h"
#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/FtpLinks.h"
#include "site/Listing.h"
#include "site/OneUri.h"
#include "site/Patterns.h"
#include "site/SearchPages.h"
#include "settings/SettingsStore.h"
#include "startup/OwnVersion.h"

namespace quenlix::cli {
namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// The page at url; a fetch failure names the address and, when the server answered, its status.
std::string Fetch(const std::string& url)
{
    try {
        return FetchPage(url);
    } catch (const FetchError& error) {
        throw FetchError(error.kind(), "fetching " + url + " failed: " + FailureText(error), error.statusCode(),
                         error.statusText());
    }
}

// What the command prints on standard output, and whether every part of it succeeded.
struct Output {
    std::string text;
    std::size_t failedFilms = 0;               // --links: films whose addresses could not be had
    std::optional<std::string> sendFailure{};  // --send: why aria2 did not take every address
    std::optional<PrintedListing> printed{};   // list, search: for the film library
    std::optional<std::pair<std::string, RowAddresses>> printedLinks{};  // links: the page and its addresses
    std::vector<std::string> sentGids{};       // --send: the new downloads
};

// The values the command works with: the settings file's, then the environment's, then the command line's.
struct Resolved {
    std::string siteRoot;
    Aria2Endpoint aria2;
    std::shared_ptr<Aria2Access> access;  // --send and downloads
};

Output FormatListing(const ListingResult& listing, const CommandLine& line, const Resolved& resolved)
{
    if (!line.withLinks) {
        return {
            line.json ? FormatListingJson(listing) : FormatListingPlain(listing), 0, {}, Printed(listing, line, {})};
    }
    std::vector<RowAddresses> addresses = FetchRowAddresses(listing, static_cast<std::size_t>(line.jobs));
    std::optional<std::string> sendFailure;
    std::vector<std::string> sentGids;
    if (line.send) {
        sendFailure = SendAddresses(resolved.aria2, addresses, &sentGids, &resolved.access->records());
    }
    Output output{line.json ? FormatListingJson(listing, addresses) : FormatListingPlain(listing, addresses)};
    output.sendFailure = std::move(sendFailure);
    output.sentGids = std::move(sentGids);
    for (const RowAddresses& row : addresses) {
        output.failedFilms += row.error ? 1 : 0;
    }
    output.printed = Printed(listing, line, std::move(addresses));
    return output;
}

Output Links(const CommandLine& line, const Resolved& resolved)
{
    const std::string links = ExtractFtpLinks(Fetch(line.url));
    if (!line.send) {
        // The clipboard's CR LF line ends become plain LF on a terminal or in a pipe.
        Output output{StripAll(LinksAsOneUri(links), "\r")};
        output.printedLinks = {line.url, RowAddresses{SplitFtpLinks(links), std::nullopt, {}}};
        return output;
    }
    RowAddresses row{SplitFtpLinks(links), std::nullopt, {}};
    Output output;
    output.sendFailure =
        SendAddresses(resolved.aria2, std::span<RowAddresses>(&row, 1), &output.sentGids, &resolved.access->records());
    output.text = FormatAddressLines(row, "");
    output.printedLinks = {line.url, std::move(row)};
    return output;
}

// The result page of the search that the command asks for. Pages after the first are found through the first
// page's pager, whose anchors give their addresses.
std::string SearchResultPage(const CommandLine& line, const std::string& siteRoot)
{
    std::string first = Fetch(SearchUrl(line.keyword, siteRoot));
    const std::int32_t wanted = std::stoi(line.page);
    if (wanted == 1) {
        return first;
    }
    const SearchPages pages = SearchPages::Read(first, 1, siteRoot);
    if (wanted > pages.count()) {
        throw std::runtime_error("the search found " + std::to_string(pages.count()) +
                                 (pages.count() == 1 ? " page" : " pages") + " of films, no page " + line.page);
    }
    const std::optional<std::string> address = pages.address(wanted);
    if (!address) {
        throw std::runtime_error("the search's first page has no pager that leads to page " + line.page);
    }
    return Fetch(*address);
}

Output Run(const CommandLine& line, const Resolved& resolved)
{
    switch (line.command) {
    case Command::Help:
        return {UsageText() + LibraryUsageText()};
    case Command::Version:
        return {"quenlix-cli " + GetOwnVersion() + "\n"};
    case Command::Page:
        return {Fetch(line.url)};
    case Command::Links:
        return Links(line, resolved);
    case Command::List: {
        const std::string prefix = resolved.siteRoot + std::string(CategoryPathFor(line.categoryIndex));
        return FormatListing(ExtractCategoryPage(Fetch(ListPageUrl(prefix, line.page)), resolved.siteRoot), line,
                             resolved);
    }
    case Command::Downloads:
        PrintDownloads(*resolved.access, line.json);
        return {};
    case Command::Search:
        return FormatListing(ExtractSearchPage(SearchResultPage(line, resolved.siteRoot), resolved.siteRoot), line,
                             resolved);
    }
    return {};
}

// Whether the command needs a value the settings file was to give but could not.
bool NeedsBadValue(const CommandLine& line, const SettingsProblem& problem)
{
    const bool needsRoot = (line.command == Command::List || line.command == Command::Search) && !line.siteRoot;
    const bool needsRpc = line.send && !line.aria2Rpc;
    switch (problem.kind) {
    case SettingsProblem::Kind::Unreadable:
    case SettingsProblem::Kind::BadLine:
        return needsRoot || needsRpc;
    case SettingsProblem::Kind::BadRoot:
        return needsRoot;
    case SettingsProblem::Kind::BadAddress:
        return needsRpc && problem.key == "aria2.rpc";
    }
    return true;
}

int Main(int argc, const char* const argv[])
{
    try {
        std::vector<std::string> args(argv, argv + argc);
        const LibraryChoice library = TakeLibraryOptions(args);
        if (const std::optional<int> status = RunLibraryCommand(args, library)) {
            return *status;
        }
        std::vector<const char*> rest;
        for (const std::string& arg : args) {
            rest.push_back(arg.c_str());
        }
        if (IsDetailsCommand(static_cast<int>(rest.size()), rest.data())) {
            return RunDetails(static_cast<int>(rest.size()), rest.data());
        }
        const CommandLine line = ParseCommandLine(static_cast<int>(rest.size()), rest.data());
        Resolved resolved;
        if (line.command != Command::Help && line.command != Command::Version) {
            const LoadedSettings loaded =
                line.configFile ? LoadSettings(*line.configFile, true) : LoadSettings(DefaultSettingsPath(), false);
            if (loaded.problem) {
                std::cerr << "quenlix-cli: " << OneLine(loaded.problem->detail()) << "\n";
                if (NeedsBadValue(line, *loaded.problem)) {
                    return kBadUsage;
                }
            }
            std::vector<SettingOverride> overrides;
            if (line.siteRoot) {
                overrides.push_back({SettingKey::SiteRoot, *line.siteRoot});
            }
            if (line.aria2Rpc) {
                overrides.push_back({SettingKey::Aria2Rpc, *line.aria2Rpc});
            }
            // Set but empty counts as unset: the file's secret stays.
            if (const char* secret = std::getenv("QUENLIX_ARIA2_SECRET"); secret != nullptr && *secret != '\0') {
                overrides.push_back({SettingKey::Aria2Secret, secret});
            }
            if (line.aria2Secret) {
                overrides.push_back({SettingKey::Aria2Secret, *line.aria2Secret});
            }
            const std::shared_ptr<const Settings> settings = SettingsStore({}, loaded, std::move(overrides)).current();
            resolved.siteRoot = settings->siteRoot;
            resolved.aria2 = {settings->aria2Rpc, settings->aria2Secret};
            if (line.send || line.command == Command::Downloads) {
                resolved.access = CliAria2(*settings, line.aria2Rpc.has_value(), resolved.aria2);
                resolved.aria2 = resolved.access->endpoint({});  // Quenlix's own aria2c starts here
            }
        }
        const Output output = Run(line, resolved);
        // A page is printed as decoded for a pipe or a file; a terminal gets it without the controls that would act.
        const bool rawPage = line.command == Command::Page && isatty(STDOUT_FILENO) == 0;
        std::cout << (line.command == Command::Page && !rawPage ? TerminalText(output.text) : output.text)
                  << std::flush;
        if (!std::cout) {
            std::cerr << "quenlix-cli: could not write the output\n";
            return kFailed;
        }
        RecordPrinted(library, output.printed, output.printedLinks);
        if (output.failedFilms > 0) {
            std::cerr << "quenlix-cli: the download addresses of " << output.failedFilms
                      << (output.failedFilms == 1 ? " film" : " films") << " could not be read\n";
        }
        std::optional<std::string> waitFailure;
        if (line.wait && !output.sendFailure) {
            waitFailure = WaitForDownloads(*resolved.access, output.sentGids);
        } else if (line.send && dynamic_cast<ManagedAria2*>(resolved.access.get()) != nullptr) {
            std::cerr << "quenlix-cli: the downloads continue when Quenlix next starts its aria2c\n";
        }
        if (resolved.access) {
            resolved.access->stop();
        }
        if (output.sendFailure) {
            std::cerr << "quenlix-cli: " << *output.sendFailure << "\n";
        }
        if (waitFailure) {
            std::cerr << "quenlix-cli: " << OneLine(*waitFailure) << "\n";
        }
        return output.failedFilms > 0 || output.sendFailure || waitFailure ? kFailed : 0;
    } catch (const UsageError& error) {
        // The message may quote an argument: its control characters must not act on the terminal either.
        std::cerr << "quenlix-cli: " << OneLine(error.what()) << " (see quenlix-cli --help)\n";
        return kBadUsage;
    } catch (const std::exception& error) {
        std::cerr << "quenlix-cli: " << OneLine(error.what()) << "\n";
        return kFailed;
    }
}

}  // namespace
}  // namespace quenlix::cli

int main(int argc, char* argv[])
{
    return quenlix::cli::Main(argc, argv);
}
