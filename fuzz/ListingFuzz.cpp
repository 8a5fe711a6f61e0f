// Category and search page extraction over any bytes, read as UTF-8 and as code page 936 decoded first:
// deterministic, every link under the site root, and nothing thrown but the documented errors.
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "site/CodePage.h"
#include "site/Errors.h"
#include "site/Listing.h"

namespace {

const std::string kRoot = "http://films.test";

bool SameRows(const quenlix::ListingResult& a, const quenlix::ListingResult& b)
{
    if (a.pageCount != b.pageCount || a.rows.size() != b.rows.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        const auto& x = a.rows[i];
        const auto& y = b.rows[i];
        if (x.title != y.title || x.date != y.date || x.intro != y.intro || x.link != y.link) {
            return false;
        }
    }
    return true;
}

template <typename Extract>
void Check(const std::string& page, Extract extract)
{
    quenlix::ListingResult first;
    try {
        first = extract(page);
    } catch (const quenlix::ConversionError&) {
        return;  // digits past 32 bits: the documented failure
    }
    quenlix::fuzz::Require(SameRows(first, extract(page)), "extraction is deterministic");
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
