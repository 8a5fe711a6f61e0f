/*
 * Recognises one HTML character reference at the start of a text and yields its length and the
 * UTF-8 it stands for. CharacterReferenceAt looks for the closing ';' within a short window, hands
 * a body starting with '#' to NumericReference, and otherwise looks the name up in a fixed table.
 * Every failure returns a length of 0 and an empty string, so the caller can keep the '&' as plain
 * text.
 */
#include "site/CharacterReferences.h"

#include <algorithm>
#include <cstdint>

#include "site/PercentEncoding.h"
#include "site/Utf8.h"

namespace quenlix {
namespace {

// The longest reference read: "&#x10FFFF;" and the longest name below fit.
constexpr std::size_t kLongestReference = 10;
constexpr std::uint32_t kBeyondUnicode = 0x110000;

bool IsCharacter(std::uint32_t code)
{
    return code != 0 && code < kBeyondUnicode && (code < 0xD800 || code > 0xDFFF);
}

// body is the text between '&' and ';', and length is the whole reference's length with ';'
// included; a returned length of 0 means there is no reference.
std::pair<std::size_t, std::string> NumericReference(std::string_view body, std::size_t length, BadCodePoint bad)
{
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) {
        return {0, {}};
    }
    std::uint32_t code = 0;
    for (const char c : digits) {
        const int digit = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) {
            return {0, {}};
        }
        // Held just past the last code point, so a long run of digits cannot wrap round to a character.
        code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), kBeyondUnicode);
    }
    std::string character;
    if (IsCharacter(code)) {
        AppendUtf8(character, code);
    } else if (bad == BadCodePoint::Replaced) {
        AppendUtf8(character, U'\uFFFD');
    } else {
        return {0, {}};
    }
    return {length, character};
}

}  // namespace

std::pair<std::size_t, std::string> CharacterReferenceAt(std::string_view text, BadCodePoint bad)
{
    if (text.empty() || text[0] != '&') {
        return {0, {}};
    }
    // Searches for ';' only in the first 11 bytes, so "&#x10FFFF;" (';' at index 9) is found while
    // a stray '&' never scans far; end below 2 rules out "&;", whose body would be empty.
    const std::size_t end = text.substr(0, kLongestReference + 1).find(';');
    if (end == std::string_view::npos || end < 2) {
        return {0, {}};
    }
    const std::string_view body = text.substr(1, end - 1);
    // For "&#x4E2D;", ';' sits at index 7, body is "#x4E2D" and the length returned is 8.
    if (body[0] == '#') {
        return NumericReference(body, end + 1, bad);
    }
    static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp", "&"},    {"lt", "<"},     {"gt", ">"},    {"quot", "\""}, {"apos", "'"},  {"nbsp", "\xC2\xA0"},
        {"middot", "·"}, {"hellip", "…"}, {"mdash", "—"}, {"ndash", "–"}, {"ldquo", "“"}, {"rdquo", "”"},
        {"lsquo", "‘"},  {"rsquo", "’"},  {"times", "×"}, {"copy", "©"},  {"reg", "®"},   {"bull", "•"},
    };
    for (const auto& [name, character] : kNamed) {
        if (body == name) {
            return {end + 1, std::string(character)};
        }
    }
    return {0, {}};
}

}  // namespace quenlix
