// The fixed-text scans the extractors are built from. Each gives exactly what its pattern of the reference
// extraction (ReferenceExtraction.h) finds in a well-formed UTF-8 text, without a pattern engine: block starts
// and field markers are found with memchr and memmem-like searches, and line breaks are looked for only inside
// the span a field would cover.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quenlix::scan {

constexpr std::size_t npos = std::string_view::npos;

// Where a lazy ".*?" + finalLiteral that starts at from ends: at the first finalLiteral, or at the first line break
// of the pattern dialect (LF, VT, FF, CR, NEL, LS, PS) when one comes before it. One pass looks for both. None
// when neither follows. finalLiteral must not start with a line break's first byte.
struct LineEnd {
    std::size_t at = 0;
    bool lineBreak = false;
};
std::optional<LineEnd> FindFinalOnLine(std::string_view text, std::string_view finalLiteral, std::size_t from);

// Offset of needle in text at or after from, or npos. The one search every scan uses, so it is made fast.
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0);

// A match of literal + ".*?" + finalLiteral: where it starts and ends.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The leftmost match at or after from of firstLiteral, then any characters but line breaks, then the first
// finalLiteral after them, as "\"ulink\">.*?</a>" matches.
std::optional<Span> FindOnOneLine(std::string_view text, std::string_view firstLiteral, std::string_view finalLiteral,
                                  std::size_t from = 0);

// The leftmost match of firstLiteral + "[\S\s]*?" + finalLiteral: the first firstLiteral, up to the first
// finalLiteral after it, across lines. None when either is missing (no later start finds a final literal either).
std::optional<Span> FindLazy(std::string_view text, std::string_view firstLiteral, std::string_view finalLiteral);

// The digits of the first "共\d+页".
std::optional<std::string_view> FindPageCountDigits(std::string_view text);

// The same search a stretch at a time, front to back, so that it can follow another scan through the text while
// that part is still in the cache.
class PageCountSearch {
public:
    explicit PageCountSearch(std::string_view text) : text_(text) {}

    // Looks at the starts before end not looked at yet; once found, the answer stays.
    void SearchBefore(std::size_t end);

    // The digits of the first "共\d+页" of the whole text.
    std::optional<std::string_view> Digits();

private:
    std::string_view text_;
    std::size_t searched_ = 0;
    std::optional<std::string_view> digits_;
};

// The digits of the first "\d+\." (the file number of a category block).
std::optional<std::string_view> FindDigitsBeforeDot(std::string_view text);

// The first "\d+-\d+-\d+" (a date).
std::optional<std::string_view> FindDate(std::string_view text);

// The kinds of listing page: how a film block starts and where it ends.
enum class BlockShape {
    Category,  // "/\w+/\w+/\w+/\d+/\d+.html\" class=\"ulink\">[\S\s]*?</table>"
    Search,    // "/\w+/\w+/\w+/\d+/\d+\.html'>[\S\s]*?</font> "
};

// One film block of a page.
struct Block {
    std::string_view text;    // from its detail page path to its end literal, both included
    std::size_t pathEnd = 0;  // end of its "/\w+/\w+/\w+/\d+/" (category) or "...\.html" (search) in text
};

// Cuts a page into its film blocks, front to back, each block once: the non-overlapping matches of the shape's
// block pattern, in order.
class BlockCutter {
public:
    BlockCutter(std::string_view page, BlockShape shape);

    std::optional<Block> Next();

private:
    // The block whose head ends in the anchor at `anchor`, when the text before the anchor completes its head.
    std::optional<Block> BlockAt(std::size_t anchor) const;

    std::string_view page_;
    BlockShape shape_;
    std::string_view anchor_;  // the fixed text every head ends with
    std::string_view endLiteral_;
    std::size_t headsEnd_ = 0;  // a head must end by here: where the last end literal starts
    std::size_t offset_ = 0;    // blocks start at or after here
};

}  // namespace quenlix::scan
