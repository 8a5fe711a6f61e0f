// The property every decoder's output must have, checked by a library of its own (PCRE2's UTF check) rather
// than by the code under test.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quenlix::fuzz {

inline bool IsWellFormedUtf8(std::string_view text)
{
    // An empty pattern matches every subject, so matching fails only when the subject is not valid UTF-8.
    static pcre2_code* const empty = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(""), 0, PCRE2_UTF, &error, &offset, nullptr);
    }();
    pcre2_match_data* match = pcre2_match_data_create(1, nullptr);
    const int result = pcre2_match(empty, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match, nullptr);
    pcre2_match_data_free(match);
    return result > 0;
}

// Ends the run with a message the fuzzer keeps beside the crashing input.
inline void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", property);
        std::abort();
    }
}

}  // namespace quenlix::fuzz
