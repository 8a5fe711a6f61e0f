// The pattern dialect every extractor is written in: PCRE2, UTF mode, newline convention "any".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenlix {

// Text of the leftmost match, or none. Texts and patterns are UTF-8.
std::optional<std::string> FirstMatch(const std::string& text, const std::string& pattern);

// Texts of all non-overlapping matches in order.
std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern);

// text with every occurrence of the literal removed, left to right without overlap.
std::string StripAll(const std::string& text, const std::string& literal);

}  // namespace quenlix
