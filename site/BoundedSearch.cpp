#include "site/BoundedSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

#include "site/LineBreaks.h"

namespace quenlix {
namespace {

// Offset of the first line break in [at, end), or end.
std::size_t BreakBetween(std::string_view text, std::size_t at, std::size_t end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (; at < end; ++at) {
        if (kBreakLeads[bytes[at]] && BreakStartsAt(text, at)) {
            return at;
        }
    }
    return end;
}

}  // namespace

std::optional<std::string_view> FirstMatchOnOneLine(const CompiledPattern& pattern, std::string_view text,
                                                    std::string_view firstLiteral, std::string_view finalLiteral,
                                                    std::size_t from)
{
    if (firstLiteral.empty() || finalLiteral.empty()) {
        throw std::logic_error("a bounded search needs the literals its matches start and end with");
    }
    constexpr auto npos = std::string_view::npos;
    std::size_t final = npos;  // the first final literal after the current start, kept while it still is
    for (;;) {
        const std::size_t start = text.find(firstLiteral, from);
        if (start == npos) {
            return std::nullopt;
        }
        const std::size_t afterFirst = start + firstLiteral.size();
        if (final == npos || final < afterFirst) {
            final = text.find(finalLiteral, afterFirst);
            if (final == npos) {
                return std::nullopt;  // a later start has no final literal after it either
            }
        }
        const std::size_t lineBreak = BreakBetween(text, afterFirst, final);
        if (lineBreak == final) {
            // Start and end on one line: the lazy match runs from this start to this final literal. The subject
            // keeps everything before, so the match sees what it would in the whole text.
            const auto span = pattern.find(text.substr(0, final + finalLiteral.size()), start, PCRE2_NO_UTF_CHECK);
            if (span) {
                return text.substr(span->start, span->end - span->start);
            }
            from = start + 1;
            continue;
        }
        // No start before this line break can reach a final literal without crossing it.
        from = lineBreak;
    }
}

// A block ends at the first end literal after its head, so a head can only lead to a block when it ends at or
// before the last end literal's start: the head search stops there.
LazyBlocks::LazyBlocks(const CompiledPattern& head, std::string_view text, std::string_view endLiteral)
    : head_(head),
      text_(text),
      endLiteral_(endLiteral)
{
    if (endLiteral.empty()) {
        throw std::logic_error("a bounded search needs the literal its matches end with");
    }
    const std::size_t last = text.rfind(endLiteral);
    headsEnd_ = last == std::string_view::npos ? 0 : last;
}

std::optional<std::string_view> LazyBlocks::next()
{
    if (offset_ > headsEnd_) {
        return std::nullopt;
    }
    const auto span = head_.find(text_.substr(0, headsEnd_), offset_, PCRE2_NO_UTF_CHECK);
    if (!span) {
        offset_ = headsEnd_ + 1;
        return std::nullopt;
    }
    const std::size_t end = text_.find(endLiteral_, span->end) + endLiteral_.size();
    offset_ = end;
    return text_.substr(span->start, end - span->start);
}

}  // namespace quenlix
