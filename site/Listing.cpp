// Listing pages read in one pass with fixed-text scans (FieldScan.h, BlockCutter.h). The results are those of the pattern
// rules in ReferenceListing.cpp, field for field; pages beyond the scanner's reach go to those rules.
#include "site/Listing.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string_view>

#include "site/Errors.h"
#include "site/LineBreaks.h"
#include "site/PageNumber.h"
#include "site/BlockCutter.h"
#include "site/FieldScan.h"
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

// The text of a match between its opening and its closing literal.
std::string_view Between(const scan::Block& block, const scan::Span& match, std::string_view opening,
                         std::string_view closing)
{
    return block.text.substr(match.start + opening.size(), match.end - match.start - opening.size() - closing.size());
}

// The page once through: each block is read into a row as soon as it is cut, and the page count is searched for
// just behind, while that part of the page is still in the cache. Rows are reserved for the most blocks a page
// of this size holds in practice.
template <typename ReadBlock>
ListingResult ScanListing(std::string_view page, scan::BlockShape shape, const std::stop_token& stop,
                          ReadBlock readBlock)
{
    constexpr std::size_t kSmallestFilmBlock = 512;  // bytes of a film block of the site, markup included
    ListingResult result;
    result.rows.reserve(page.size() / kSmallestFilmBlock + 1);
    scan::PageCountSearch pageCount(page);
    const auto readPageCount = [&] {
        if (const auto digits = pageCount.digits()) {
            result.pageCount = ReadPageNumber(*digits, "page count");
        }
    };
    scan::BlockCutter cutter(page, shape);
    for (;;) {
        ThrowIfStopped(stop);
        const auto block = cutter.next();
        if (!block) {
            break;
        }
        pageCount.searchBefore(static_cast<std::size_t>(block->text.data() + block->text.size() - page.data()));
        try {
            result.rows.push_back(readBlock(*block));
        } catch (const ConversionError&) {
            readPageCount();  // a page count past 32 bits is the first error, as it is read before any block
            throw;
        }
    }
    readPageCount();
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
        row.link = link(block.text.substr(0, block.pathEnd));
        // A match is its opening, a text that holds no closing and its closing; neither literal of a field can
        // begin in one part and end in the next. So removing the literals from the match is removing them from
        // the text between, which is all that is copied.
        // In a block the two searches tie on the title's markers, so the library's takes them; the hand-written
        // one is twice as fast on the intro's.
        if (const auto title =
                scan::FindLazy(block.text, kTitleOpen, scan::By::Library, kTitleClose, scan::By::Library)) {
            row.title =
                JoinBrokenLines(Cleaned(Between(block, *title, kTitleOpen, kTitleClose), {kTitleOpen, kTitleClose}));
        }
        if (const auto date = scan::FindDate(block.text)) {
            row.date = *date;
        }
        if (const auto intro = scan::FindOnOneLine(block.text, kIntroOpen, kIntroClose)) {
            // The text between holds no "<" to remove.
            row.intro = Cleaned(Between(block, *intro, kIntroOpen, kIntroClose), {kIntroOpen});
        }
        return row;
    }

private:
    static constexpr std::string_view kTitleOpen = "\"ulink\">";
    static constexpr std::string_view kTitleClose = "</a>";
    static constexpr std::string_view kIntroOpen = "2\" style=\"padding-left:3px\">";
    static constexpr std::string_view kIntroClose = "<";

    // The site root, the block's path, the file number in decimal and ".html", built in one string.
    std::string link(std::string_view path) const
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
    ListingRow row;
    const std::string_view path = block.text.substr(0, block.pathEnd);
    std::string link;
    link.reserve(siteRoot.size() + path.size());
    row.link = std::move(link.append(siteRoot).append(path));
    // "'>" and "◎" win with the library's search, "</a" with the hand-written one.
    if (const auto title = scan::FindLazy(block.text, kTitleOpen, scan::By::Library, kTitleClose, scan::By::Simd)) {
        // As for a category title: the literals removed from the text between are those removed from the match.
        row.title = JoinBrokenLines(
            Cleaned(Between(block, *title, kTitleOpen, kTitleClose), {kRed, kFontEnd, kTitleClose, kTitleOpen}));
    }
    if (const auto date = scan::FindDate(block.text)) {
        row.date = *date;
    }
    if (const auto intro = scan::FindOnOneLine(block.text, kIntroOpen, kIntroClose, 0, scan::By::Library)) {
        // The intro keeps its "◎", which no literal removed overlaps.
        row.intro = Cleaned(Between(block, *intro, {}, kIntroClose), {kRed, kFontEnd, kIntroClose});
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

enum class Utf8 { Unchecked, Known };

// A page beyond the scanner's reach goes to the pattern rules; any other is scanned, once it is known to be
// UTF-8 (a page that is not holds no row).
ListingResult Extract(const std::string& page, Utf8 utf8, const std::string& siteRoot, const std::stop_token& stop,
                      ListingResult (*byPatterns)(const std::string&, const std::string&, std::stop_token),
                      ListingResult (*byScanning)(std::string_view, const std::string&, const std::stop_token&))
{
    if (!WithinScanReach(page)) {
        return byPatterns(page, siteRoot, stop);
    }
    ThrowIfStopped(stop);
    if (utf8 == Utf8::Unchecked && !IsValidUtf8(page)) {
        return {};
    }
    return byScanning(page, siteRoot, stop);
}

}  // namespace

ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot, std::stop_token stop)
{
    return Extract(page, Utf8::Unchecked, siteRoot, stop, reference::ExtractCategoryPage, ScanCategoryPage);
}

ListingResult ExtractCategoryPage(DecodedText page, const std::string& siteRoot, std::stop_token stop)
{
    return Extract(page.text(), Utf8::Known, siteRoot, stop, reference::ExtractCategoryPage, ScanCategoryPage);
}

ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot, std::stop_token stop)
{
    return Extract(page, Utf8::Unchecked, siteRoot, stop, reference::ExtractSearchPage, ScanSearchPage);
}

ListingResult ExtractSearchPage(DecodedText page, const std::string& siteRoot, std::stop_token stop)
{
    return Extract(page.text(), Utf8::Known, siteRoot, stop, reference::ExtractSearchPage, ScanSearchPage);
}

}  // namespace quenlix
