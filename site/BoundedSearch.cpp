#include "site/BoundedSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace quenlix {
namespace {

// The line breaks of newline convention "any": LF, CR, VT, FF, and NEL, LS, PS in UTF-8.
constexpr std::string_view kSingleByteBreaks = "\n\r\v\f";
constexpr std::string_view kNel = "\xC2\x85";
constexpr std::string_view kLs = "\xE2\x80\xA8";
constexpr std::string_view kPs = "\xE2\x80\xA9";

bool BreakEndsAt(std::string_view text, std::size_t end)
{
    const std::string_view head = text.substr(0, end);
    return kSingleByteBreaks.find(head.back()) != std::string_view::npos || head.ends_with(kNel) ||
           head.ends_with(kLs) || head.ends_with(kPs);
}

bool BreakStartsAt(std::string_view text, std::size_t at)
{
    const std::string_view rest = text.substr(at);
    return kSingleByteBreaks.find(rest.front()) != std::string_view::npos || rest.starts_with(kNel) ||
           rest.starts_with(kLs) || rest.starts_with(kPs);
}

// Start of the line holding position at, looking no further back than from.
std::size_t LineStart(std::string_view text, std::size_t at, std::size_t from)
{
    while (at > from && !BreakEndsAt(text, at)) {
        --at;
    }
    return at;
}

// Offset of the first line break at or after at, or the text's end.
std::size_t LineEnd(std::string_view text, std::size_t at)
{
    while (at < text.size() && !BreakStartsAt(text, at)) {
        ++at;
    }
    return at;
}

}  // namespace

std::optional<std::string_view> FirstMatchOnOneLine(const CompiledPattern& pattern, std::string_view text,
                                                    std::string_view finalLiteral)
{
    if (finalLiteral.empty()) {
        throw std::logic_error("a bounded search needs the literal its matches end with");
    }
    std::size_t from = 0;  // everything before it is ruled out
    for (;;) {
        const std::size_t hit = text.find(finalLiteral, from);
        if (hit == std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t lineStart = LineStart(text, hit, from);
        const std::size_t lineEnd = LineEnd(text, hit + finalLiteral.size());
        const std::size_t lastHit = text.rfind(finalLiteral, lineEnd - finalLiteral.size());
        // The subject keeps everything before the line, so a look-behind sees what it would see in the whole text.
        const auto span =
            pattern.Find(text.substr(0, lastHit + finalLiteral.size()), lineStart, PCRE2_NO_UTF_CHECK);
        if (span) {
            return text.substr(span->start, span->end - span->start);
        }
        from = lineEnd;
    }
}

MatchesEndingWith::MatchesEndingWith(const CompiledPattern& pattern, std::string_view text,
                                     std::string_view finalLiteral)
    : pattern_(pattern)
{
    if (finalLiteral.empty()) {
        throw std::logic_error("a bounded search needs the literal its matches end with");
    }
    const std::size_t last = text.rfind(finalLiteral);
    searched_ = last == std::string_view::npos ? text.substr(0, 0) : text.substr(0, last + finalLiteral.size());
}

std::optional<std::string_view> MatchesEndingWith::Next()
{
    // Matches end with a non-empty literal, so none is empty and the next search starts where the last one ended.
    const auto span = pattern_.Find(searched_, offset_, PCRE2_NO_UTF_CHECK);
    if (!span) {
        offset_ = searched_.size();
        return std::nullopt;
    }
    offset_ = span->end;
    return searched_.substr(span->start, span->end - span->start);
}

}  // namespace quenlix
