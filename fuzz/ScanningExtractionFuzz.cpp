// The scanning extractors against the pattern rules on any bytes, read as UTF-8 and as code page 936 decoded
// first: the same page count, rows, addresses and failures, through both the checking and the decoded entry points.
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "site/CodePage.h"
#include "site/FtpLinks.h"
#include "site/Listing.h"
#include "site/ReferenceExtraction.h"
#include "site/Utf8.h"
#include "tests/support/ExtractionOutcome.h"

namespace {

using quenlix::DecodedText;
using quenlix::fuzz::Require;
using quenlix::test::OutcomeOf;

const std::string kRoot = "http://films.test";

void Compare(const std::string& page)
{
    const bool valid = quenlix::IsValidUtf8(page);
    const DecodedText decoded = DecodedText::FromDecoder(page);

    const auto category = OutcomeOf([&] { return quenlix::reference::ExtractCategoryPage(page, kRoot); });
    Require(OutcomeOf([&] { return quenlix::ExtractCategoryPage(page, kRoot); }) == category,
            "category page as the rules read it");
    Require(!valid || OutcomeOf([&] { return quenlix::ExtractCategoryPage(decoded, kRoot); }) == category,
            "decoded category page as the rules read it");

    const auto search = OutcomeOf([&] { return quenlix::reference::ExtractSearchPage(page, kRoot); });
    Require(OutcomeOf([&] { return quenlix::ExtractSearchPage(page, kRoot); }) == search,
            "search page as the rules read it");
    Require(!valid || OutcomeOf([&] { return quenlix::ExtractSearchPage(decoded, kRoot); }) == search,
            "decoded search page as the rules read it");

    const auto links = OutcomeOf([&] { return quenlix::reference::ExtractFtpLinks(page); });
    Require(OutcomeOf([&] { return quenlix::ExtractFtpLinks(page); }) == links, "addresses as the rule reads them");
    Require(!valid || OutcomeOf([&] { return quenlix::ExtractFtpLinks(decoded); }) == links,
            "decoded addresses as the rule reads them");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = quenlix::fuzz::Bytes(data, size);
    Compare(bytes);
    Compare(quenlix::Cp936ToUtf8(bytes));
    return 0;
}
