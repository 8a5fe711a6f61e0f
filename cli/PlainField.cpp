#include "cli/PlainField.h"

#include "site/Utf8.h"

namespace quenlix::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

char32_t CodePointOf(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) {
        return lead;
    }
    char32_t codePoint = lead & (0xFFu >> (sequence.size() + 1));  // the lead's payload bits
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    }
    return codePoint;
}

bool BreaksTheLine(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool IsSpace(char32_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::string PlainField(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = WellFormedUtf8Length(text);
        if (length == 0) {
            plain += kReplacement;
            text.remove_prefix(1);
            continue;
        }
        const char32_t c = CodePointOf(text.substr(0, length));
        if (c == '\t') {
            plain += ' ';
        } else if (BreaksTheLine(c)) {
            plain += kReplacement;
        } else {
            plain.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return plain;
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
    return rest.empty() ? std::string("-") : std::string(rest);
}

std::string TerminalText(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = WellFormedUtf8Length(text);
        if (length == 0) {
            plain += kReplacement;
            text.remove_prefix(1);
            continue;
        }
        const char32_t c = CodePointOf(text.substr(0, length));
        if (c == '\r' && text.size() > 1 && text[1] == '\n') {
            // the line feed that follows ends the line
        } else if (c != '\n' && c != '\t' && (c < 0x20 || (c >= 0x7F && c <= 0x9F))) {
            plain += kReplacement;
        } else {
            plain.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return plain;
}

}  // namespace quenlix::cli
