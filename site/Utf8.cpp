#include "site/Utf8.h"

#include <cstdint>
#include <cstring>

namespace quenlix {

std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

std::size_t WellFormedUtf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    const std::size_t length = Utf8SequenceLength(lead);
    if (length == 1 || text.size() < length)
        return 0;
    // The second byte's range is narrower after the leads that could start an invalid code point.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;  // overlong
    else if (lead == 0xED)
        high = 0x9F;  // surrogates
    else if (lead == 0xF0)
        low = 0x90;  // overlong
    else if (lead == 0xF4)
        high = 0x8F;  // above U+10FFFF
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

std::size_t FirstInvalidUtf8(std::string_view text)
{
    // Written out rather than left to the pattern library, whose byte-at-a-time check cost a fifth of a
    // listing's extraction; a fuzz target holds the two to the same verdict.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const auto continuation = [&](std::size_t i) { return (bytes[i] & 0xC0) == 0x80; };
    std::size_t at = 0;
    while (at < size) {
        // Markup is mostly ASCII: pass it eight bytes at a time.
        std::uint64_t word;
        if (size - at >= sizeof word) {
            std::memcpy(&word, bytes + at, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += sizeof word;
                continue;
            }
        }
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Chinese text is three-byte forms from E1 to EC: the common case first.
        if (lead >= 0xE1 && lead <= 0xEC && size - at >= 3 && continuation(at + 1) && continuation(at + 2)) {
            at += 3;
            continue;
        }
        const std::size_t length = WellFormedUtf8Length(text.substr(at));
        if (length == 0)
            return at;
        at += length;
    }
    return size;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace quenlix
