// Searches that never scan past where a match could still end, so a hostile page costs linear time and not
// quadratic, with exactly the results of a plain search. Texts must be valid UTF-8, checked once by the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "site/CompiledPattern.h"

namespace quenlix {

// The leftmost match at or after from of a pattern whose every match starts with firstLiteral, then runs lazily
// within its line (".*?") up to finalLiteral, such as "\"ulink\">.*?</a>". Each stretch of text is looked at a
// bounded number of times: a line whose starts nothing closes is ruled out once, not once per start.
std::optional<std::string_view> FirstMatchOnOneLine(const CompiledPattern& pattern, std::string_view text,
                                                    std::string_view firstLiteral, std::string_view finalLiteral,
                                                    std::size_t from = 0);

// The non-overlapping matches, in order, of head + "[\S\s]*?" + endLiteral, such as a block that runs lazily from
// its detail page path up to "</table>": each is a match of head followed by everything up to the first
// endLiteral after it. Heads are only searched up to where the last endLiteral starts, so block starts that
// nothing closes are not each scanned to the end of the page.
class LazyBlocks {
public:
    LazyBlocks(const CompiledPattern& head, std::string_view text, std::string_view endLiteral);

    // The next block, or none when there is no more.
    std::optional<std::string_view> next();

private:
    const CompiledPattern& head_;
    std::string_view text_;
    std::string_view endLiteral_;
    std::size_t headsEnd_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace quenlix
