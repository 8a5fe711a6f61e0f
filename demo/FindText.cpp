/*
 * Case-insensitive substring search over bytes: every start position from from onward is tried in
 * turn, comparing byte by byte after folding only A to Z to lower case.
 */
#include "demo/FindText.h"

namespace quenlix::demo {

namespace {

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty() || needle.size() > text.size()) {
        return std::string_view::npos;
    }
    // The bound stops before a window would run past the end, so a from at or beyond the last
    // possible start finds nothing.
    for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < needle.size() && FoldAscii(text[at + i]) == FoldAscii(needle[i])) {
            ++i;
        }
        if (i == needle.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace quenlix::demo
