#include "library/SearchText.h"

#include <algorithm>
#include <bit>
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

// One character a key of its own, two as one: the first in the high half, so the two kinds never meet.
std::uint64_t Key(std::string_view first, std::string_view second = {})
{
    return second.empty() ? Packed(first) : Packed(first) << 32 | Packed(second);
}

// A key's text, "u" or "b" and the hex of its characters' bytes, written at out, which has room for it (18
// bytes); returns the end.
char* WriteKey(char* out, std::uint64_t key)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    *out++ = key >> 32 == 0 ? 'u' : 'b';
    for (const std::uint64_t half : {key >> 32, key & 0xFFFFFFFF}) {
        // Packed characters have no leading zero bytes; the empty high half of a one-character key writes nothing.
        for (int shift = half == 0 ? -8 : (static_cast<int>(std::bit_width(half)) - 1) / 8 * 8; shift >= 0;
             shift -= 8) {
            const auto byte = static_cast<unsigned>((half >> shift) & 0xFF);
            *out++ = kDigits[byte >> 4];
            *out++ = kDigits[byte & 0xF];
        }
    }
    return out;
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
    // Called for every film the writer records; one buffer a thread keeps it free of allocations but the text's.
    thread_local std::vector<std::uint64_t> keys;
    keys.clear();
    for (std::string_view field : fields) {
        std::uint64_t previous = 0;
        while (!field.empty()) {
            const std::size_t length = std::max<std::size_t>(SequenceLength(field), 1);
            const std::uint64_t character = Packed(field.substr(0, length));
            keys.push_back(character);
            if (previous != 0) {
                keys.push_back(previous << 32 | character);
            }
            previous = character;
            field.remove_prefix(length);
        }
    }
    // Sorted and unique: the same fields always give the same text, which is what removing them from the index
    // needs, and a key is worth storing once a film.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // At most "b", sixteen digits and a space a key.
    std::string text(keys.size() * 18, '\0');
    char* out = text.data();
    for (const std::uint64_t key : keys) {
        if (out != text.data()) {
            *out++ = ' ';
        }
        out = WriteKey(out, key);
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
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
        char text[18];
        query += query.empty() ? "\"" : " \"";
        query.append(text, WriteKey(text, key));
        query += '"';
    }
    return query;
}

bool HoldsText(std::string_view text, std::string_view folded)
{
    if (folded.empty()) {
        return true;
    }
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto next = [&](std::size_t at) { return at + std::max<std::size_t>(SequenceLength(text.substr(at)), 1); };
    for (std::size_t at = 0; at + folded.size() <= text.size(); at = next(at)) {
        if (!std::equal(folded.begin(), folded.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                        [&](char wanted, char found) { return wanted == fold(found); })) {
            continue;
        }
        std::size_t end = at;
        while (end < at + folded.size()) {
            end = next(end);
        }
        if (end == at + folded.size()) {
            return true;
        }
    }
    return false;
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
