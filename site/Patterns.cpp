#include "site/Patterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>

#include "site/CompiledPattern.h"
#include "site/Utf8.h"

namespace quenlix {
namespace {

// Offset of the character after the one at offset; under newline convention "any" a CR LF pair counts as one.
std::size_t NextCharacter(const std::string& text, std::size_t offset)
{
    if (text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n') {
        return offset + 2;
    }
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
        ++offset;
    }
    return offset;
}

std::string TextOf(const std::string& text, const MatchSpan& span)
{
    return text.substr(span.start, span.end - span.start);
}

}  // namespace

std::optional<std::string> FirstMatch(const std::string& text, const std::string& pattern)
{
    const auto span = Compiled(pattern).find(text);
    if (!span) {
        return std::nullopt;
    }
    return TextOf(text, *span);
}

std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern)
{
    const CompiledPattern& compiled = Compiled(pattern);
    std::vector<std::string> matches;
    if (!IsValidUtf8(text)) {
        return matches;
    }
    // Checked once above; every later offset lands on a character start.
    std::size_t offset = 0;
    std::uint32_t options = 0;
    for (;;) {
        const auto span = compiled.find(text, offset, options | PCRE2_NO_UTF_CHECK);
        if (!span) {
            if (options == 0 || offset >= text.size()) {
                break;
            }
            // No non-empty match starts where the empty one was: move on one character.
            offset = NextCharacter(text, offset);
            options = 0;
            continue;
        }
        matches.push_back(TextOf(text, *span));
        offset = span->end;
        if (span->end > span->start) {
            options = 0;
            continue;
        }
        // After an empty match look for a non-empty one at the same place before moving on; otherwise a
        // pattern like "a*" would find the same empty match forever.
        if (offset >= text.size()) {
            break;
        }
        options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
    }
    return matches;
}

std::string StripAll(std::string_view text, std::string_view literal)
{
    if (literal.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(literal); at != std::string_view::npos; at = text.find(literal, from)) {
        result.append(text, from, at - from);
        from = at + literal.size();
    }
    result.append(text, from, std::string_view::npos);
    return result;
}

}  // namespace quenlix
