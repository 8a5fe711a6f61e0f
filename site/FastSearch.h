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

// The two ways to look for a needle. Which one wins depends on the needle and on where it is looked for: the
// library's search runs memchr over the needle's first byte and compares at each hit, so it wins where that byte
// is rare; the hand-written one filters on the first and the last byte together, 32 or 16 places at a time, and
// wins where the first byte is common. Each scanner takes, needle by needle, the way that wins clearly in the
// benchmark of the real needles and pages (bench/FastSearchBench.cpp), and the library's where neither does.
enum class By { Simd, Library };

// Offset of needle in text at or after from, or npos. The one search every scan uses.
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0, By by = By::Simd);

}  // namespace quenlix::scan
