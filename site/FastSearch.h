// The fixed-text searches every scan of a page is built from, made fast: the page is looked at 32 bytes at a time
// where the processor has AVX2, 16 with SSE2, one otherwise.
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

}  // namespace quenlix::scan
