// Reading the fields of a film block and the page count without a pattern engine: each gives exactly what its
// pattern of the reference extraction (ReferenceExtraction.h) finds in a well-formed UTF-8 text. Line breaks are
// looked for only inside the span a field would cover.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "site/FastSearch.h"

namespace quenlix::scan {

// A match of literal + ".*?" + finalLiteral: where it starts and ends.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The leftmost match at or after from of firstLiteral, then any characters but line breaks, then the first
// finalLiteral after them, as "\"ulink\">.*?</a>" matches.
std::optional<Span> FindOnOneLine(std::string_view text, std::string_view firstLiteral, std::string_view finalLiteral,
                                  std::size_t from = 0, By firstBy = By::Simd);

// The leftmost match of firstLiteral + "[\S\s]*?" + finalLiteral: the first firstLiteral, up to the first
// finalLiteral after it, across lines. None when either is missing (no later start finds a final literal either).
std::optional<Span> FindLazy(std::string_view text, std::string_view firstLiteral, By firstBy,
                             std::string_view finalLiteral, By finalBy);

// The digits of the first "共\d+页".
std::optional<std::string_view> FindPageCountDigits(std::string_view text);

// The same search a stretch at a time, front to back, so that it can follow another scan through the text while
// that part is still in the cache.
class PageCountSearch {
public:
    explicit PageCountSearch(std::string_view text) : text_(text) {}

    // Looks at the starts before end not looked at yet; once found, the answer stays.
    void searchBefore(std::size_t end);

    // The digits of the first "共\d+页" of the whole text.
    std::optional<std::string_view> digits();

private:
    std::string_view text_;
    std::size_t searched_ = 0;
    std::optional<std::string_view> digits_;
};

// The digits of the first "\d+\." (the file number of a category block).
std::optional<std::string_view> FindDigitsBeforeDot(std::string_view text);

// The first "\d+-\d+-\d+" (a date).
std::optional<std::string_view> FindDate(std::string_view text);

}  // namespace quenlix::scan
