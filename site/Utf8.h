// Well-formed UTF-8, by the pattern library's own rules (RFC 3629): no overlong forms, no surrogates, nothing
// above U+10FFFF, no five- or six-byte forms.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenlix {

// Length of the sequence a lead byte announces; 1 for a byte that cannot lead one.
std::size_t Utf8SequenceLength(unsigned char lead);

// Length of the well-formed sequence at the start of text; 0 when none starts there.
std::size_t WellFormedUtf8Length(std::string_view text);

// Offset of the first byte that does not start a well-formed sequence; text.size() when there is none.
std::size_t FirstInvalidUtf8(std::string_view text);

// code, a character (not a surrogate, at most U+10FFFF), written at the end of out.
void AppendUtf8(std::string& out, char32_t code);

// A text checked once can be matched with PCRE2_NO_UTF_CHECK, and so can any piece of it cut at match
// boundaries.
inline bool IsValidUtf8(std::string_view text)
{
    return FirstInvalidUtf8(text) == text.size();
}

}  // namespace quenlix
