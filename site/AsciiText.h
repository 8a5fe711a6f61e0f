// Small helpers for protocol text (header fields, charset names, markup declarations), which is ASCII: bytes
// outside ASCII pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quenlix {

// text without the spaces, tabs and line breaks at either end.
inline std::string_view Trim(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// text with its ASCII capitals made small, whatever the process's locale.
inline std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Offset of needle, written in small letters, in text at or after from, ignoring ASCII case; npos when absent.
inline std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t from)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t at = from; needle.size() <= text.size() && at <= text.size() - needle.size(); ++at) {
        std::size_t i = 0;
        while (i < needle.size() && lower(text[at + i]) == needle[i]) {
            ++i;
        }
        if (i == needle.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace quenlix
