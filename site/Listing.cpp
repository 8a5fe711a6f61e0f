// Listing pages read in one pass with fixed-text scans (PageScanner.h). The results are those of the pattern
// rules in ReferenceListing.cpp, field for field; pages beyond the scanner's reach go to those rules.
#include "site/Listing.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "site/Errors.h"
#include "site/PageNumber.h"
#include "site/PageScanner.h"
#include "site/ReferenceExtraction.h"
#include "site/ScanReach.h"
#include "site/Utf8.h"

namespace quenlix {
namespace {

void ThrowIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw Cancelled("extraction cancelled");
    }
}

// text with every occurrence of literal removed, as StripAll does it, without a copy when there is none.
void StripInPlace(std::string& text, std::string_view literal)
{
    std::size_t at = text.find(literal);
    if (at == std::string::npos) {
        return;
    }
    char* const data = text.data();
    std::size_t kept = at;
    for (std::size_t from = at + literal.size();; from = at + literal.size()) {
        at = text.find(literal, from);
        const std::size_t stop = at == std::string::npos ? text.size() : at;
        std::copy(data + from, data + stop, data + kept);  // leftwards, and never over text still to be searched
        kept += stop - from;
        if (at == std::string::npos) {
            break;
        }
    }
    text.resize(kept);
}

// A field's text: its match copied once, then the literals removed in order.
std::string Cleaned(std::string_view match, std::initializer_list<std::string_view> literals)
{
    std::string text(match);
    for (const std::string_view literal : literals) {
        StripInPlace(text, literal);
    }
    return text;
}

// The page once through: its page count, then its blocks, cut front to back and read in order, each into a row
// that was reserved before the first was read.
template <typename ReadBlock>
ListingResult ScanListing(std::string_view page, scan::BlockShape shape, const std::stop_token& stop,
                          ReadBlock readBlock)
{
    ListingResult result;
    if (const auto digits = scan::FindPageCountDigits(page)) {
        result.pageCount = ReadPageNumber(*digits, "page count");
    }
    std::vector<scan::Block> blocks;
    scan::BlockCutter cutter(page, shape);
    for (;;) {
        ThrowIfStopped(stop);
        const auto block = cutter.Next();
        if (!block) {
            break;
        }
        blocks.push_back(*block);
    }
    result.rows.reserve(blocks.size());
    for (const scan::Block& block : blocks) {
        ThrowIfStopped(stop);
        result.rows.push_back(readBlock(block));
    }
    return result;
}

// The fields of a category block, in the order of the pattern rules: file number, link, title, date, intro.
class CategoryBlockReader {
public:
    explicit CategoryBlockReader(const std::string& siteRoot) : siteRoot_(siteRoot) {}

    ListingRow operator()(const scan::Block& block)
    {
        // Only the file number carries over to the next block; a block's own fields never show another film's.
        if (const auto digits = scan::FindDigitsBeforeDot(block.text)) {
            fileNumber_ = ReadPageNumber(*digits, "file number");
        }
        ListingRow row;
        row.link = Link(block.text.substr(0, block.pathEnd));
        if (const auto title = scan::FindOnOneLine(block.text, kTitleOpen, kTitleClose)) {
            row.title = Cleaned(Text(block, *title), {kTitleOpen, kTitleClose});
        }
        if (const auto date = scan::FindDate(block.text)) {
            row.date = *date;
        }
        if (const auto intro = scan::FindOnOneLine(block.text, kIntroOpen, kIntroClose)) {
            row.intro = Cleaned(Text(block, *intro), {kIntroClose, kIntroOpen});
        }
        return row;
    }

private:
    static constexpr std::string_view kTitleOpen = "\"ulink\">";
    static constexpr std::string_view kTitleClose = "</a>";
    static constexpr std::string_view kIntroOpen = "2\" style=\"padding-left:3px\">";
    static constexpr std::string_view kIntroClose = "<";

    static std::string_view Text(const scan::Block& block, const scan::Span& span)
    {
        return block.text.substr(span.start, span.end - span.start);
    }

    // The site root, the block's path, the file number in decimal and ".html", built in one string.
    std::string Link(std::string_view path) const
    {
        char number[16];
        const auto written = std::to_chars(number, number + sizeof number, fileNumber_);
        const std::string_view digits(number, static_cast<std::size_t>(written.ptr - number));
        std::string link;
        link.reserve(siteRoot_.size() + path.size() + digits.size() + 5);
        link.append(siteRoot_).append(path).append(digits).append(".html");
        return link;
    }

    const std::string& siteRoot_;
    std::int32_t fileNumber_ = 0;
};

ListingRow ReadSearchBlock(const scan::Block& block, const std::string& siteRoot)
{
    static constexpr std::string_view kTitleOpen = "'>";
    static constexpr std::string_view kTitleClose = "</a";
    static constexpr std::string_view kIntroOpen = "◎";
    static constexpr std::string_view kIntroClose = "<font color='#";
    static constexpr std::string_view kRed = "<font color='red'>";
    static constexpr std::string_view kFontEnd = "</font>";
    const auto text = [&](const scan::Span& span) { return block.text.substr(span.start, span.end - span.start); };

    ListingRow row;
    const std::string_view path = block.text.substr(0, block.pathEnd);
    std::string link;
    link.reserve(siteRoot.size() + path.size());
    row.link = std::move(link.append(siteRoot).append(path));
    if (const auto title = scan::FindOnOneLine(block.text, kTitleOpen, kTitleClose)) {
        row.title = Cleaned(text(*title), {kRed, kFontEnd, kTitleClose, kTitleOpen});
    }
    if (const auto date = scan::FindDate(block.text)) {
        row.date = *date;
    }
    if (const auto intro = scan::FindOnOneLine(block.text, kIntroOpen, kIntroClose)) {
        row.intro = Cleaned(text(*intro), {kRed, kFontEnd, kIntroClose});
    }
    return row;
}

ListingResult ScanCategoryPage(std::string_view page, const std::string& siteRoot, const std::stop_token& stop)
{
    return ScanListing(page, scan::BlockShape::Category, stop, CategoryBlockReader(siteRoot));
}

ListingResult ScanSearchPage(std::string_view page, const std::string& siteRoot, const std::stop_token& stop)
{
    return ScanListing(page, scan::BlockShape::Search, stop,
                       [&siteRoot](const scan::Block& block) { return ReadSearchBlock(block, siteRoot); });
}

}  // namespace

ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot, std::stop_token stop)
{
    if (!WithinScanReach(page)) {
        return reference::ExtractCategoryPage(page, siteRoot, stop);
    }
    ThrowIfStopped(stop);
    if (!IsValidUtf8(page)) {
        return {};
    }
    return ScanCategoryPage(page, siteRoot, stop);
}

ListingResult ExtractCategoryPage(DecodedText page, const std::string& siteRoot, std::stop_token stop)
{
    if (!WithinScanReach(page.text())) {
        return reference::ExtractCategoryPage(page.text(), siteRoot, stop);
    }
    ThrowIfStopped(stop);
    return ScanCategoryPage(page.text(), siteRoot, stop);
}

ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot, std::stop_token stop)
{
    if (!WithinScanReach(page)) {
        return reference::ExtractSearchPage(page, siteRoot, stop);
    }
    ThrowIfStopped(stop);
    if (!IsValidUtf8(page)) {
        return {};
    }
    return ScanSearchPage(page, siteRoot, stop);
}

ListingResult ExtractSearchPage(DecodedText page, const std::string& siteRoot, std::stop_token stop)
{
    if (!WithinScanReach(page.text())) {
        return reference::ExtractSearchPage(page.text(), siteRoot, stop);
    }
    ThrowIfStopped(stop);
    return ScanSearchPage(page.text(), siteRoot, stop);
}

}  // namespace quenlix
