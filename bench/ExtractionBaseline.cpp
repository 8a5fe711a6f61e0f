// The listing extraction as it was before patterns were cached (fields carried over included), on the baseline
// pattern functions. Kept only as the benchmarks' baseline.
#include "bench/ExtractionBaseline.h"

#include <charconv>
#include <functional>

#include "site/Errors.h"

namespace quenlix::baseline {
namespace {

// Digits from a page as a 32-bit number; a value past its range must never wrap into a wrong page or link.
std::int32_t ReadNumber(const std::string& digits, const char* what)
{
    std::int32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error == std::errc::result_out_of_range) {
        throw ConversionError(std::string(what) + " does not fit a 32-bit integer: " + digits);
    }
    if (error != std::errc() || stop != end) {
        throw ConversionError(std::string(what) + " is not a decimal number: " + digits);
    }
    return value;
}

std::optional<std::int32_t> ReadPageCount(const std::string& page)
{
    const auto match = FirstMatch(page, "共\\d+页");
    if (!match) {
        return std::nullopt;
    }
    return ReadNumber(StripAll(StripAll(*match, "共"), "页"), "page count");
}

// What a block leaves behind for the next one: a field its block lacks shows the previous block's value.
struct CarriedFields {
    std::string title;
    std::string date;
    std::string intro;
    std::int32_t fileNumber = 0;
};

// Cuts the page into blocks and emits one row per block; readBlock fills the carried fields and returns the link.
ListingResult ExtractListing(const std::string& page, const char* blockPattern,
                             const std::function<std::optional<std::string>(const std::string&, CarriedFields&)>& readBlock)
{
    ListingResult result;
    result.pageCount = ReadPageCount(page);
    CarriedFields fields;
    for (const std::string& block : AllMatches(page, blockPattern)) {
        std::optional<std::string> link = readBlock(block, fields);
        result.rows.push_back({fields.title, fields.date, fields.intro, std::move(link)});
    }
    return result;
}

}  // namespace

ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot)
{
    return ExtractListing(
        page, "/\\w+/\\w+/\\w+/\\d+/\\d+.html\" class=\"ulink\">[\\S\\s]*?</table>",
        [&siteRoot](const std::string& block, CarriedFields& fields) {
            if (auto number = FirstMatch(block, "\\d+\\.")) {
                fields.fileNumber = ReadNumber(StripAll(*number, "."), "file number");
            }
            std::optional<std::string> link;
            if (auto path = FirstMatch(block, "/\\w+/\\w+/\\w+/\\d+/")) {
                link = siteRoot + *path + std::to_string(fields.fileNumber) + ".html";
            }
            if (auto title = FirstMatch(block, "\"ulink\">.*?</a>")) {
                fields.title = StripAll(StripAll(*title, "\"ulink\">"), "</a>");
            }
            if (auto date = FirstMatch(block, "\\d+-\\d+-\\d+")) {
                fields.date = *date;
            }
            if (auto intro = FirstMatch(block, "2\" style=\"padding-left:3px\">.*?<")) {
                fields.intro = StripAll(StripAll(*intro, "<"), "2\" style=\"padding-left:3px\">");
            }
            return link;
        });
}

ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot)
{
    return ExtractListing(
        page, "/\\w+/\\w+/\\w+/\\d+/\\d+\\.html'>[\\S\\s]*?</font> ",
        [&siteRoot](const std::string& block, CarriedFields& fields) {
            std::optional<std::string> link;
            if (auto path = FirstMatch(block, "/\\w+/\\w+/\\w+/\\d+/\\d+\\.html")) {
                link = siteRoot + *path;
            }
            if (auto title = FirstMatch(block, "'>.*?</a")) {
                fields.title = StripAll(StripAll(StripAll(StripAll(*title, "<font color='red'>"), "</font>"), "</a"), "'>");
            }
            if (auto date = FirstMatch(block, "\\d+-\\d+-\\d+")) {
                fields.date = *date;
            }
            if (auto intro = FirstMatch(block, "◎.*?<font color='#")) {
                fields.intro = StripAll(StripAll(StripAll(*intro, "<font color='red'>"), "</font>"), "<font color='#");
            }
            return link;
        });
}

std::string ExtractFtpLinks(const std::string& page)
{
    std::string clipboard;
    for (const std::string& match : AllMatches(page, "\"ftp://.*?\"")) {
        clipboard += StripAll(match, "\"");
        clipboard += "\r\n";
    }
    return clipboard;
}

}  // namespace quenlix::baseline
