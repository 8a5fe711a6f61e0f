// Every match of a pattern found the plain way, one search after another over the whole text: what the
// bounded searches are checked against.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "site/CompiledPattern.h"

namespace quenlix::test {

inline std::vector<std::string_view> PlainAll(const CompiledPattern& pattern, std::string_view text)
{
    std::vector<std::string_view> matches;
    for (std::size_t offset = 0;;) {
        const auto span = pattern.find(text, offset);
        if (!span) {
            return matches;
        }
        matches.push_back(text.substr(span->start, span->end - span->start));
        offset = span->end;
    }
}

}  // namespace quenlix::test
