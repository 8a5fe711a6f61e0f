// quenlix-cli: lists, searches and download links of the film site, printed as UTF-8.
#include <exception>
#include <iostream>
#include <string>

#include "cli/CommandLine.h"
#include "cli/ListingOutput.h"
#include "site/Addresses.h"
#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/FtpLinks.h"
#include "site/Listing.h"
#include "site/OutsideText.h"
#include "site/Patterns.h"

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
        std::string reason = error.what();
        if (error.statusCode() != 0) {
            reason = std::to_string(error.statusCode());
            if (!error.statusText().empty()) {
                reason += " " + error.statusText();
            }
        }
        throw FetchError(error.kind(), "fetching " + url + " failed: " + reason, error.statusCode(), error.statusText());
    }
}

// Errors are reported on one short line, whatever a lower layer or the site put into the message.
std::string OneLine(const std::string& text)
{
    constexpr std::size_t kLongestMessage = 1000;  // room for an address given on the command line
    return CleanOutsideText(text, kLongestMessage);
}

std::string FormatListing(const ListingResult& listing, bool json)
{
    return json ? FormatListingJson(listing) : FormatListingPlain(listing);
}

// What the command prints on standard output.
std::string Run(const CommandLine& line)
{
    switch (line.command) {
    case Command::Help:
        return UsageText();
    case Command::Page:
        return Fetch(line.url);
    case Command::Links:
        // The clipboard's CR LF line ends become plain LF on a terminal or in a pipe.
        return StripAll(ExtractFtpLinks(Fetch(line.url)), "\r");
    case Command::List: {
        const std::string prefix = line.siteRoot + std::string(CategoryPathFor(line.categoryIndex));
        return FormatListing(ExtractCategoryPage(Fetch(ListPageUrl(prefix, line.page)), line.siteRoot), line.json);
    }
    case Command::Search:
        return FormatListing(ExtractSearchPage(Fetch(SearchUrl(line.keyword, line.siteRoot)), line.siteRoot),
                             line.json);
    }
    return {};
}

int Main(int argc, const char* const argv[])
{
    try {
        const std::string output = Run(ParseCommandLine(argc, argv));
        std::cout << output << std::flush;
        if (!std::cout) {
            std::cerr << "quenlix-cli: could not write the output\n";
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
