// Category and search page extraction over any bytes, read as UTF-8 and as code page 936 decoded first:
// deterministic, every link under the site root, and nothing thrown but the documented errors.
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "site/CodePage.h"
#include "site/Errors.h"
#include "site/Listing.h"
#include "tests/support/ExtractionOutcome.h"

namespace {

const std::string kRoot = "http://films.test";

template <typename Extract>
void Check(const std::string& page, Extract extract)
{
    quenlix::ListingResult first;
    try {
        first = extract(page);
    } catch (const quenlix::ConversionError&) {
        return;  // digits past 32 bits: the documented failure
    }
    quenlix::fuzz::Require(quenlix::test::Same(first, extract(page)), "extraction is deterministic");
    for (const auto& row : first.rows) {
        quenlix::fuzz::Require(!row.link || quenlix::fuzz::StartsWith(*row.link, kRoot + "/"),
                               "every link starts with the site root");
        quenlix::fuzz::Require(row.title.find_first_of("\r\n") == std::string::npos, "a title is one line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = quenlix::fuzz::Bytes(data, size);
    for (const std::string& page : {bytes, quenlix::Cp936ToUtf8(bytes)}) {
        Check(page, [](const std::string& text) { return quenlix::ExtractCategoryPage(text, kRoot); });
        Check(page, [](const std::string& text) { return quenlix::ExtractSearchPage(text, kRoot); });
    }
    return 0;
}
