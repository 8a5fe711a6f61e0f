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

// Offset of needle in text at or after from, or npos. The one search every scan uses, so it is made fast: by the
// hand-written search below or by the library's, whichever wins on a needle of that kind.
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0);

// The hand-written search Find uses for the needles it wins on: each place whose first and last bytes fit is
// compared in full, the places found 32 or 16 at a time. Apart so that the benchmark can set it against the
// library's searches.
std::size_t FindBySimd(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace quenlix::scan
