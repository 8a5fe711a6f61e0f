// The pattern rules of listing extraction, matched by PCRE2: the reference the scanning extractors agree with.
#include "site/ReferenceExtraction.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "site/BoundedSearch.h"
#include "site/CompiledPattern.h"
#include "site/Errors.h"
#include "site/LineBreaks.h"
#include "site/PageNumber.h"
#include "site/Patterns.h"
#include "site/Utf8.h"

namespace quenlix::reference {
namespace {

// A leftmost match of a pattern that begins with "\d+" always starts where a run of digits starts (one digit
// earlier would match too), so this look-behind changes no result; it only keeps a long run of digits from
// being scanned again from each of its digits.
std::string AtDigitRunStart(const char* pattern)
{
    return std::string("(?<!\\d)") + pattern;
}

// The pattern calls of one block: each checks the stop request first, so even a hostile block ends promptly.
class BlockReader {
public:
    BlockReader(std::string_view block, const std::stop_token& stop) : block_(block), stop_(stop) {}

    // Matches are views into the page, which outlives the extraction.
    std::optional<std::string_view> first(const CompiledPattern& pattern) const
    {
        throwIfStopped();
        const auto span = pattern.find(block_, 0, PCRE2_NO_UTF_CHECK);
        if (!span) {
            return std::nullopt;
        }
        return block_.substr(span->start, span->end - span->start);
    }

    // For a pattern whose matches start with firstLiteral, end with finalLiteral and never cross a line.
    std::optional<std::string_view> firstOnOneLine(const CompiledPattern& pattern, std::string_view firstLiteral,
                                                   std::string_view finalLiteral) const
    {
        throwIfStopped();
        return FirstMatchOnOneLine(pattern, block_, firstLiteral, finalLiteral);
    }

    // The first match of opening + "[\S\s]*?" + finalLiteral: from the first opening to the first finalLiteral
    // after it.
    std::optional<std::string_view> firstLazy(const CompiledPattern& opening, std::string_view finalLiteral) const
    {
        throwIfStopped();
        const auto start = first(opening);
        if (!start) {
            return std::nullopt;
        }
        const std::size_t begin = static_cast<std::size_t>(start->data() - block_.data());
        const std::size_t end = block_.find(finalLiteral, begin + start->size());
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        return block_.substr(begin, end + finalLiteral.size() - begin);
    }

    void throwIfStopped() const
    {
        if (stop_.stop_requested()) {
            throw Cancelled("extraction cancelled");
        }
    }

    std::string_view text() const { return block_; }

private:
    std::string_view block_;
    const std::stop_token& stop_;
};

std::optional<std::int32_t> ReadPageCount(const BlockReader& page)
{
    static const CompiledPattern& pageCount = Compiled("共\\d+页");
    const auto match = page.first(pageCount);
    if (!match) {
        return std::nullopt;
    }
    return ReadPageNumber(StripAll(StripAll(*match, "共"), "页"), "page count");
}

// Cuts the page into blocks, each a match of blockHead + "[\S\s]*?" + blockEnd, and emits one row per block, read
// by readBlock.
template <typename ReadBlock>
ListingResult ExtractListing(const std::string& page, const CompiledPattern& blockHead, std::string_view blockEnd,
                             const std::stop_token& stop, ReadBlock readBlock)
{
    ListingResult result;
    BlockReader whole(page, stop);
    whole.throwIfStopped();
    // Checked once here; blocks cut at match boundaries of a valid text are valid too. A page that is not valid
    // UTF-8 matches nothing, as with FirstMatch and AllMatches.
    if (!IsValidUtf8(page)) {
        return result;
    }
    result.pageCount = ReadPageCount(whole);
    LazyBlocks blocks(blockHead, page, blockEnd);
    for (;;) {
        whole.throwIfStopped();
        const auto block = blocks.next();
        if (!block) {
            break;
        }
        result.rows.push_back(readBlock(BlockReader(*block, stop)));
    }
    return result;
}

}  // namespace

ListingResult ExtractCategoryPage(const std::string& page, const std::string& siteRoot, std::stop_token stop)
{
    // Blocks: "/\w+/\w+/\w+/\d+/\d+.html\" class=\"ulink\">[\S\s]*?</table>", its lazy tail found as a literal.
    static const CompiledPattern& blockHead = Compiled("/\\w+/\\w+/\\w+/\\d+/\\d+.html\" class=\"ulink\">");
    static const CompiledPattern& fileNumber = Compiled(AtDigitRunStart("\\d+\\."));
    static const CompiledPattern& path = Compiled("/\\w+/\\w+/\\w+/\\d+/");
    // A title runs from its opening to the first "</a>" after it, across lines: "\"ulink\">[\S\s]*?</a>".
    static const CompiledPattern& titleOpen = Compiled("\"ulink\">");
    static const CompiledPattern& date = Compiled(AtDigitRunStart("\\d+-\\d+-\\d+"));
    static const CompiledPattern& intro = Compiled("2\" style=\"padding-left:3px\">.*?<");

    // Only the file number carries over to the next block; a block's own fields never show another film's.
    std::int32_t lastFileNumber = 0;
    return ExtractListing(page, blockHead, "</table>", stop, [&](const BlockReader& reader) {
        ListingRow row;
        if (auto number = reader.first(fileNumber)) {
            lastFileNumber = ReadPageNumber(StripAll(*number, "."), "file number");
        }
        if (auto found = reader.first(path)) {
            row.link = siteRoot + std::string(*found) + std::to_string(lastFileNumber) + ".html";
        }
        if (auto found = reader.firstLazy(titleOpen, "</a>")) {
            row.title = JoinBrokenLines(StripAll(StripAll(*found, "\"ulink\">"), "</a>"));
        }
        if (auto found = reader.first(date)) {
            row.date = *found;
        }
        if (auto found = reader.firstOnOneLine(intro, "2\" style=\"padding-left:3px\">", "<")) {
            row.intro = StripAll(StripAll(*found, "<"), "2\" style=\"padding-left:3px\">");
        }
        return row;
    });
}

ListingResult ExtractSearchPage(const std::string& page, const std::string& siteRoot, std::stop_token stop)
{
    // Blocks: "/\w+/\w+/\w+/\d+/\d+\.html'>[\S\s]*?</font> ", its lazy tail found as a literal.
    static const CompiledPattern& blockHead = Compiled("/\\w+/\\w+/\\w+/\\d+/\\d+\\.html'>");
    static const CompiledPattern& path = Compiled("/\\w+/\\w+/\\w+/\\d+/\\d+\\.html");
    static const CompiledPattern& titleOpen = Compiled("'>");  // "'>[\S\s]*?</a", as for a category title
    static const CompiledPattern& date = Compiled(AtDigitRunStart("\\d+-\\d+-\\d+"));
    static const CompiledPattern& intro = Compiled("◎.*?<font color='#");

    return ExtractListing(page, blockHead, "</font> ", stop, [&](const BlockReader& reader) {
        ListingRow row;
        if (auto found = reader.first(path)) {
            row.link = siteRoot + std::string(*found);
        }
        if (auto found = reader.firstLazy(titleOpen, "</a")) {
            row.title = JoinBrokenLines(
                StripAll(StripAll(StripAll(StripAll(*found, "<font color='red'>"), "</font>"), "</a"), "'>"));
        }
        if (auto found = reader.first(date)) {
            row.date = *found;
        }
        if (auto found = reader.firstOnOneLine(intro, "◎", "<font color='#")) {
            row.intro = StripAll(StripAll(StripAll(*found, "<font color='red'>"), "</font>"), "<font color='#");
        }
        return row;
    });
}

}  // namespace quenlix::reference
