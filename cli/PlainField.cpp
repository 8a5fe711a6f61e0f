/*
 * Rewrites text one UTF-8 code point at a time. MapCodePoints walks the input, turns each byte
 * that WellFormedUtf8Length rejects into U+FFFD, decodes each accepted sequence with CodePointOf,
 * and hands the code point, its bytes and the text after it to a lambda. PlainField and
 * TerminalText differ only in that lambda. PlainLineStart runs PlainField first and then drops
 * leading Unicode spaces, relying on PlainField's output being well-formed.
 */
#include "cli/PlainField.h"

#include "site/Utf8.h"

namespace quenlix::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

char32_t CodePointOf(std::string_view sequence)
{
    // Expects a non-empty sequence of the length WellFormedUtf8Length measured; a one-byte
    // sequence is its own code point.
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) {
        return lead;
    }
    // The mask keeps the low 7-size bits: lead 0xC3 of a two-byte sequence gives 0x03, and
    // continuation 0xA9 then makes (0x03 << 6) | 0x29 = 0xE9.
    char32_t codePoint = lead & (0xFFu >> (sequence.size() + 1));  // the lead's payload bits
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    }
    return codePoint;
}

bool BreaksTheLine(char32_t c)
{
    // Tab (0x09) falls under c < 0x20 here, so PlainField must test for it first.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool IsSpace(char32_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// text rebuilt a code point at a time: emit(out, c, its bytes, the text after it) appends what c becomes; a byte
// that is not UTF-8 becomes U+FFFD.
template <typename Emit>
std::string MapCodePoints(std::string_view text, Emit emit)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = WellFormedUtf8Length(text);
        // Only the one bad byte is replaced and the scan restarts at the next byte, so two stray
        // continuation bytes give two U+FFFD.
        if (length == 0) {
            out += kReplacement;
            text.remove_prefix(1);
            continue;
        }
        emit(out, CodePointOf(text.substr(0, length)), text.substr(0, length), text.substr(length));
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace

std::string PlainField(std::string_view text)
{
    return MapCodePoints(text, [](std::string& out, char32_t c, std::string_view bytes, std::string_view) {
        // Checked before BreaksTheLine, which would otherwise turn the tab into U+FFFD.
        if (c == '\t') {
            out += ' ';
        } else if (BreaksTheLine(c)) {
            out += kReplacement;
        } else {
            out.append(bytes);
        }
    });
}

std::string PlainLineStart(std::string_view text)
{
    std::string plain = PlainField(text);
    std::string_view rest = plain;
    while (!rest.empty()) {
        const std::size_t length = WellFormedUtf8Length(rest);  // always well-formed after PlainField
        if (!IsSpace(CodePointOf(rest.substr(0, length)))) {
            break;
        }
        rest.remove_prefix(length);
    }
    // A field of only tabs becomes spaces, is then stripped entirely, and so shows as "-".
    return rest.empty() ? std::string("-") : std::string(rest);
}

std::string TerminalText(std::string_view text)
{
    return MapCodePoints(text, [](std::string& out, char32_t c, std::string_view bytes, std::string_view rest) {
        // A carriage return with no line feed after it is not skipped; it falls through to the
        // replacement below.
        if (c == '\r' && rest.starts_with('\n')) {
            return;  // the line feed that follows ends the line
        }
        // Unlike PlainField, U+2028 and U+2029 pass through here.
        if (c != '\n' && c != '\t' && (c < 0x20 || (c >= 0x7F && c <= 0x9F))) {
            out += kReplacement;
        } else {
            out.append(bytes);
        }
    });
}

}  // namespace quenlix::cli
