// The pattern dialect every extractor is written in: PCRE2, UTF mode, newline convention "any".
// Each pattern is compiled once per process (see CompiledPattern.h); nothing else is kept between calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlix {

// Text of the leftmost match, or none. Texts and patterns are UTF-8; a text that is not valid UTF-8 matches nothing.
std::optional<std::string> FirstMatch(const std::string& text, const std::string& pattern);

// Texts of all non-overlapping matches in order; none for a text that is not valid UTF-8.
std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern);

// text with every occurrence of the literal removed, left to right without overlap.
std::string StripAll(std::string_view text, std::string_view literal);

}  // namespace quenlix
