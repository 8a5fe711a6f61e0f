#include "library/SearchText.h"

#include <algorithm>
#include <cstdint>

namespace quenlix::library {
namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0 when there is none.
std::size_t SequenceLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    const auto second = static_cast<unsigned char>(text[1]);
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return length;
}

// A character's UTF-8 bytes packed into one number (Latin letters folded to lower case); never 0.
std::uint64_t Packed(std::string_view character)
{
    std::uint64_t packed = 0;
    for (const char c : character) {
        auto byte = static_cast<unsigned char>(c);
        if (character.size() == 1 && byte >= 'A' && byte <= 'Z') {
            byte = static_cast<unsigned char>(byte - 'A' + 'a');
        }
        packed = packed << 8 | byte;
    }
    // A NUL byte would pack to 0; it is kept apart from the empty second half of a one-character key.
    return packed == 0 ? 0x100 : packed;
}

void AppendHex(std::string& out, std::uint64_t packed)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    int shift = 56;
    while (shift > 0 && (packed >> shift) == 0) {
        shift -= 8;
    }
    for (; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned>((packed >> shift) & 0xFF);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
}

// One character a key of its own, two as one: the first in the high half, so the two kinds never meet.
std::uint64_t Key(std::string_view first, std::string_view second = {})
{
    return second.empty() ? Packed(first) : Packed(first) << 32 | Packed(second);
}

void AppendKey(std::string& out, std::uint64_t key)
{
    out += key >> 32 == 0 ? 'u' : 'b';
    if (key >> 32 != 0) {
        AppendHex(out, key >> 32);
    }
    AppendHex(out, key & 0xFFFFFFFF);
}

}  // namespace

std::vector<std::string_view> SplitCharacters(std::string_view text)
{
    std::vector<std::string_view> characters;
    while (!text.empty()) {
        const std::size_t length = std::max<std::size_t>(SequenceLength(text), 1);
        characters.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return characters;
}

std::string ShortKeys(const std::vector<std::string_view>& fields)
{
    std::vector<std::uint64_t> keys;
    for (const std::string_view field : fields) {
        const std::vector<std::string_view> characters = SplitCharacters(field);
        for (std::size_t i = 0; i < characters.size(); ++i) {
            keys.push_back(Key(characters[i]));
            if (i + 1 < characters.size()) {
                keys.push_back(Key(characters[i], characters[i + 1]));
            }
        }
    }
    // Sorted and unique: the same fields always give the same text, which is what removing them from the index
    // needs, and a key is worth storing once a film.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::string text;
    text.reserve(keys.size() * 14);
    for (const std::uint64_t key : keys) {
        if (!text.empty()) {
            text += ' ';
        }
        AppendKey(text, key);
    }
    return text;
}

std::string KeyQuery(std::string_view text)
{
    const std::vector<std::string_view> characters = SplitCharacters(text);
    std::vector<std::uint64_t> keys;
    if (characters.size() == 1) {
        keys.push_back(Key(characters[0]));
    }
    for (std::size_t i = 0; i + 1 < characters.size(); ++i) {
        keys.push_back(Key(characters[i], characters[i + 1]));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::string query;
    for (const std::uint64_t key : keys) {
        query += query.empty() ? "\"" : " \"";
        AppendKey(query, key);
        query += '"';
    }
    return query;
}

std::string FoldLatin(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

std::string CutToBytes(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::size_t end = 0;
    for (const std::string_view character : SplitCharacters(text)) {
        if (end + character.size() > limit) {
            break;
        }
        end += character.size();
    }
    return std::string(text.substr(0, end));
}

}  // namespace quenlix::library
