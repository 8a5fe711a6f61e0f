// Properties the fuzz targets check: a failed one aborts, which libFuzzer reports as a crash with its input.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quenlix::fuzz {

inline void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", property);
        std::abort();
    }
}

// Checked by a library of its own (PCRE2's UTF check) rather than by the code under test.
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

inline bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

inline std::string Bytes(const unsigned char* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace quenlix::fuzz
