/*
 * Copies outside text one character at a time: DecodeOne reads a well-formed UTF-8 sequence and
 * its code point, ActsOnDisplay picks the ones that could act on a display, and CleanOutsideText
 * writes "?" for those or for malformed bytes.
 */
#include "site/OutsideText.h"

#include "site/Utf8.h"

namespace quenlix {

namespace {

// Length of the well-formed UTF-8 sequence at the start of text and its code point; 0 when malformed.
std::size_t DecodeOne(std::string_view text, char32_t& codePoint)
{
    const std::size_t length = WellFormedUtf8Length(text);
    if (length == 0) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    // For a three-byte lead such as 0xE2, 0xFF >> 4 keeps its low four bits.
    codePoint = length == 1 ? lead : lead & (0xFFu >> (length + 1));  // the lead's payload bits
    for (std::size_t i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
    }
    return length;
}

bool ActsOnDisplay(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string CleanOutsideText(std::string_view text, std::size_t maxChars)
{
    std::string clean;
    std::size_t chars = 0;
    while (!text.empty()) {
        // Checked before decoding, so text of exactly maxChars characters gets no "…".
        if (chars == maxChars) {
            return clean + "…";
        }
        char32_t codePoint = 0;
        const std::size_t length = DecodeOne(text, codePoint);
        if (length == 0 || ActsOnDisplay(codePoint)) {
            clean += '?';
        } else {
            clean.append(text.substr(0, length));
        }
        // A malformed byte is dropped alone, and the next byte is tried as a new start.
        text.remove_prefix(length == 0 ? 1 : length);
        ++chars;
    }
    return clean;
}

}  // namespace quenlix
