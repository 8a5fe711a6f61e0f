// The line breaks of newline convention "any", the ones the character "." of the patterns does not match:
// LF, VT, FF, CR, and NEL, LS, PS in UTF-8 (C2 85, E2 80 A8, E2 80 A9).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quenlix {

// The first bytes of the line breaks. Every byte a search passes is looked up here.
inline constexpr std::array<bool, 256> kBreakLeads = [] {
    std::array<bool, 256> leads{};
    for (const unsigned char c : {0x0A, 0x0B, 0x0C, 0x0D, 0xC2, 0xE2}) {
        leads[c] = true;
    }
    return leads;
}();

// Whether a line break starts at text[at], whose byte is one of kBreakLeads.
inline bool BreakStartsAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    switch (byte(at)) {
    case 0xC2:
        return at + 1 < text.size() && byte(at + 1) == 0x85;
    case 0xE2:
        return at + 2 < text.size() && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9);
    default:
        return true;
    }
}

// The length in bytes of the line break at text[at], which BreakStartsAt has found.
inline std::size_t BreakLength(std::string_view text, std::size_t at)
{
    switch (static_cast<unsigned char>(text[at])) {
    case 0xC2:
        return 2;
    case 0xE2:
        return 3;
    default:
        return 1;
    }
}

// A title whose markup broke it over lines, read as one line: each line break and the spaces and tabs around it
// removed. The site indents its markup, so the white space at a break is layout, not part of the name.
inline std::string JoinBrokenLines(std::string text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t kept = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (!kBreakLeads[static_cast<unsigned char>(text[at])] || !BreakStartsAt(text, at)) {
            text[kept++] = text[at++];
            continue;
        }
        while (kept > 0 && isBlank(text[kept - 1])) {
            --kept;
        }
        at += BreakLength(text, at);
        while (at < text.size() && isBlank(text[at])) {
            ++at;
        }
    }
    text.resize(kept);
    return text;
}

}  // namespace quenlix
