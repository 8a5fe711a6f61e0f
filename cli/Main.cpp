// quenlix-cli: lists, searches and download links of the film site, printed as UTF-8.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include <unistd.h>

#include "cli/CommandLine.h"
#include "cli/DownloadsCommand.h"
#include "cli/FailureText.h"
#include "aria2/ManagedAria2.h"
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
#include "startup/OwnVersion.h"
#include "startup/Settings.h"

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
        return {line.json ? FormatListingJson(listing) : FormatListingPlain(listing)};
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
    return output;
}

Output Links(const CommandLine& line, const Resolved& resolved)
{
    const std::string links = ExtractFtpLinks(Fetch(line.url));
    if (!line.send) {
        // The clipboard's CR LF line ends become plain LF on a terminal or in a pipe.
        return {StripAll(LinksAsOneUri(links), "\r")};
    }
    RowAddresses row{SplitFtpLinks(links), std::nullopt, {}};
    Output output;
    output.sendFailure =
        SendAddresses(resolved.aria2, std::span<RowAddresses>(&row, 1), &output.sentGids, &resolved.access->records());
    output.text = FormatAddressLines(row, "");
    return output;
}

Output Run(const CommandLine& line, const Resolved& resolved)
{
    switch (line.command) {
    case Command::Help:
        return {UsageText()};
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
        return FormatListing(ExtractSearchPage(Fetch(SearchUrl(line.keyword, resolved.siteRoot)), resolved.siteRoot),
                             line, resolved);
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
        const CommandLine line = ParseCommandLine(argc, argv);
        Resolved resolved;
        if (line.command != Command::Help && line.command != Command::Version) {
            const LoadedSettings loaded =
                line.configFile ? LoadSettings(*line.configFile, true) : LoadSettings(DefaultSettingsPath(), false);
            if (loaded.problem) {
                std::cerr << "quenlix-cli: " << OneLine(loaded.problem->english()) << "\n";
                if (NeedsBadValue(line, *loaded.problem)) {
                    return kBadUsage;
                }
            }
            resolved.siteRoot = line.siteRoot.value_or(loaded.settings.siteRoot);
            resolved.aria2.rpc = line.aria2Rpc.value_or(loaded.settings.aria2Rpc);
            resolved.aria2.secret = loaded.settings.aria2Secret;
            // Set but empty counts as unset: the file's secret stays.
            if (const char* secret = std::getenv("QUENLIX_ARIA2_SECRET"); secret != nullptr && *secret != '\0') {
                resolved.aria2.secret = secret;
            }
            if (line.aria2Secret) {
                resolved.aria2.secret = *line.aria2Secret;
            }
            if (line.send || line.command == Command::Downloads) {
                resolved.access = CliAria2(loaded.settings, line.aria2Rpc.has_value(), resolved.aria2);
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
        std::cerr << "quenlix-cli: " << error.what() << " (see quenlix-cli --help)\n";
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
