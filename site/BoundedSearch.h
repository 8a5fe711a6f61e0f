// Searches that never scan past where a match could still end, so a hostile page costs linear time and not
// quadratic, with exactly the results of a plain search. Texts must be valid UTF-8, checked once by the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "site/CompiledPattern.h"

namespace quenlix {

// The leftmost match of a pattern whose every match ends with finalLiteral and spans no line break, such as
// "\"ulink\">.*?</a>". Only lines holding the literal are searched, each up to its last occurrence: a start
// without the literal later on its line is never tried again and again.
std::optional<std::string_view> FirstMatchOnOneLine(const CompiledPattern& pattern, std::string_view text,
                                                    std::string_view finalLiteral);

// The non-overlapping matches, in order, of a pattern whose every match ends with finalLiteral, such as a block
// running lazily up to "</table>". No match can end past the literal's last occurrence, so nothing past it is
// searched: block starts that nothing closes are not each scanned to the end of the page.
class MatchesEndingWith {
public:
    MatchesEndingWith(const CompiledPattern& pattern, std::string_view text, std::string_view finalLiteral);

    // The next match, or none when there is no more.
    std::optional<std::string_view> Next();

private:
    const CompiledPattern& pattern_;
    std::string_view searched_;
    std::size_t offset_ = 0;
};

}  // namespace quenlix
