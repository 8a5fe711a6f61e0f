// quenlix-cli: lists, searches and download links of the film site, printed as UTF-8.
#include <exception>
#include <iostream>
#include <string>

#include "cli/CommandLine.h"
#include "cli/FailureText.h"
#include "cli/ListingOutput.h"
#include "cli/RowAddresses.h"
#include "site/Addresses.h"
#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/FtpLinks.h"
#include "site/Listing.h"
#include "site/OneUri.h"
#include "site/Patterns.h"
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
    std::size_t failedFilms = 0;  // --links: films whose addresses could not be had
};

Output FormatListing(const ListingResult& listing, const CommandLine& line)
{
    if (!line.withLinks) {
        return {line.json ? FormatListingJson(listing) : FormatListingPlain(listing)};
    }
    const std::vector<RowAddresses> addresses = FetchRowAddresses(listing, static_cast<std::size_t>(line.jobs));
    Output output{line.json ? FormatListingJson(listing, addresses) : FormatListingPlain(listing, addresses)};
    for (const RowAddresses& row : addresses) {
        output.failedFilms += row.error ? 1 : 0;
    }
    return output;
}

Output Run(const CommandLine& line)
{
    switch (line.command) {
    case Command::Help:
        return {UsageText()};
    case Command::Version:
        return {"quenlix-cli " + GetOwnVersion() + "\n"};
    case Command::Page:
        return {Fetch(line.url)};
    case Command::Links:
        // The clipboard's CR LF line ends become plain LF on a terminal or in a pipe.
        return {StripAll(LinksAsOneUri(ExtractFtpLinks(Fetch(line.url))), "\r")};
    case Command::List: {
        const std::string prefix = line.siteRoot + std::string(CategoryPathFor(line.categoryIndex));
        return FormatListing(ExtractCategoryPage(Fetch(ListPageUrl(prefix, line.page)), line.siteRoot), line);
    }
    case Command::Search:
        return FormatListing(ExtractSearchPage(Fetch(SearchUrl(line.keyword, line.siteRoot)), line.siteRoot), line);
    }
    return {};
}

int Main(int argc, const char* const argv[])
{
    try {
        const Output output = Run(ParseCommandLine(argc, argv));
        std::cout << output.text << std::flush;
        if (!std::cout) {
            std::cerr << "quenlix-cli: could not write the output\n";
            return kFailed;
        }
        if (output.failedFilms > 0) {
            std::cerr << "quenlix-cli: the download addresses of " << output.failedFilms
                      << (output.failedFilms == 1 ? " film" : " films") << " could not be read\n";
            return kFailed;
        }
        return 0;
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
