#include "site/PageScanner.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenlix::scan {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "\w" of the pattern dialect: ASCII letters, digits and underscore only.
bool IsWordChar(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first bytes of the line breaks: LF, VT, FF, CR, and NEL, LS, PS in UTF-8 (C2 85, E2 80 A8, E2 80 A9).
constexpr std::array<bool, 256> kBreakLeads = [] {
    std::array<bool, 256> leads{};
    for (const unsigned char c : {0x0A, 0x0B, 0x0C, 0x0D, 0xC2, 0xE2}) {
        leads[c] = true;
    }
    return leads;
}();

// Whether a line break starts at text[at], whose byte is one of kBreakLeads.
bool BreakAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    switch (byte(at)) {
    case 0xC2:
        return at + 1 < text.size() && byte(at + 1) == 0x85;
    case 0xE2:
        return at + 2 < text.size() && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9);
    default:
        return true;
    }
}

// Whether character is one line break (the character "." of the patterns does not match).
bool IsLineBreak(std::string_view character)
{
    return !character.empty() && kBreakLeads[static_cast<unsigned char>(character.front())] && BreakAt(character, 0);
}

}  // namespace

std::size_t FindLineBreak(std::string_view text)
{
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a lead byte of a break is rare in a page's text, so candidates are checked one by one.
    const __m128i ten = _mm_set1_epi8(0x0A);
    const __m128i three = _mm_set1_epi8(3);
    const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i e2 = _mm_set1_epi8(static_cast<char>(0xE2));
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i fromTen = _mm_sub_epi8(bytes, ten);
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(fromTen, three), fromTen);  // 0A to 0D
        const __m128i leads = _mm_or_si128(controls, _mm_or_si128(_mm_cmpeq_epi8(bytes, c2), _mm_cmpeq_epi8(bytes, e2)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(leads)); mask != 0; mask &= mask - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (BreakAt(text, candidate)) {
                return candidate;
            }
        }
    }
#endif
    for (; at < text.size(); ++at) {
        if (kBreakLeads[static_cast<unsigned char>(text[at])] && BreakAt(text, at)) {
            return at;
        }
    }
    return npos;
}

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from)
{
    if (from > text.size() || needle.size() > text.size() - from) {
        return npos;
    }
    const char* base = text.data();
    const void* found = needle.size() == 1 ? std::memchr(base + from, needle.front(), text.size() - from)
                                           : memmem(base + from, text.size() - from, needle.data(), needle.size());
    return found == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(found) - base);
}

std::optional<Span> FindOnOneLine(std::string_view text, std::string_view firstLiteral,
                                  std::string_view finalLiteral, std::size_t from)
{
    std::size_t final = npos;  // the first final literal after the current start, kept while it still is
    for (;;) {
        const std::size_t start = Find(text, firstLiteral, from);
        if (start == npos) {
            return std::nullopt;
        }
        const std::size_t afterFirst = start + firstLiteral.size();
        if (final == npos || final < afterFirst) {
            final = Find(text, finalLiteral, afterFirst);
            if (final == npos) {
                return std::nullopt;  // a later start has no final literal after it either
            }
        }
        const std::size_t lineBreak = FindLineBreak(text.substr(afterFirst, final - afterFirst));
        if (lineBreak == npos) {
            // The lazy match runs from this start to the first final literal, all on one line.
            return Span{start, final + finalLiteral.size()};
        }
        // No start before this line break can reach a final literal without crossing it.
        from = afterFirst + lineBreak;
    }
}

std::optional<std::string_view> FindPageCountDigits(std::string_view text)
{
    constexpr std::string_view open = "共";
    constexpr std::string_view close = "页";
    for (std::size_t at = Find(text, open); at != npos; at = Find(text, open, at + 1)) {
        const std::size_t digits = at + open.size();
        std::size_t end = digits;
        while (end < text.size() && IsDigit(text[end])) {
            ++end;
        }
        // "\d+" is followed by "页", which is no digit: the greedy run is the only one to try.
        if (end > digits && text.substr(end, close.size()) == close) {
            return text.substr(digits, end - digits);
        }
    }
    return std::nullopt;
}

// A match of "\d+\." starts where a run of digits starts (it could start a digit earlier otherwise), and each
// "." has at most one run before it: the first "." with a digit before it ends the first match.
std::optional<std::string_view> FindDigitsBeforeDot(std::string_view text)
{
    for (std::size_t dot = Find(text, "."); dot != npos; dot = Find(text, ".", dot + 1)) {
        std::size_t start = dot;
        while (start > 0 && IsDigit(text[start - 1])) {
            --start;
        }
        if (start < dot) {
            return text.substr(start, dot - start);
        }
    }
    return std::nullopt;
}

// As above, a match of "\d+-\d+-\d+" starts where a run of digits starts, so the first "-" that has a run of digits
// before it and "\d+-\d+" after it is the first match's first "-". Each digit is looked at a bounded number of
// times: a run sits between two "-" at most.
std::optional<std::string_view> FindDate(std::string_view text)
{
    const auto digitsFrom = [&](std::size_t at) {
        while (at < text.size() && IsDigit(text[at])) {
            ++at;
        }
        return at;
    };
    for (std::size_t dash = Find(text, "-"); dash != npos; dash = Find(text, "-", dash + 1)) {
        std::size_t start = dash;
        while (start > 0 && IsDigit(text[start - 1])) {
            --start;
        }
        if (start == dash) {
            continue;
        }
        const std::size_t secondDash = digitsFrom(dash + 1);
        if (secondDash == dash + 1 || secondDash >= text.size() || text[secondDash] != '-') {
            continue;
        }
        const std::size_t end = digitsFrom(secondDash + 1);
        if (end > secondDash + 1) {
            return text.substr(start, end - start);
        }
    }
    return std::nullopt;
}

// A block head is "/\w+/\w+/\w+/\d+/\d+" and a fixed tail: for a category page any one character but a line break
// and "html\" class=\"ulink\">", for a search page ".html'>". The tail is found first; the rest of the head is then
// read backwards from it. Neither "/" nor the tail's quotes are "\w", so each part of the head reaches back
// exactly to the "/" before it: a tail gives at most one head, and heads of later tails start later.
BlockCutter::BlockCutter(std::string_view page, BlockShape shape)
    : page_(page),
      shape_(shape),
      anchor_(shape == BlockShape::Category ? "html\" class=\"ulink\">" : ".html'>"),
      endLiteral_(shape == BlockShape::Category ? "</table>" : "</font> ")
{
    // A block ends at the first end literal after its head, so a head that ends past the last one's start leads
    // to no block.
    const std::size_t last = page.rfind(endLiteral_);
    headsEnd_ = last == npos ? 0 : last;
}

std::optional<Block> BlockCutter::Next()
{
    if (offset_ > headsEnd_) {
        return std::nullopt;
    }
    const std::string_view heads = page_.substr(0, headsEnd_);
    for (std::size_t anchor = Find(heads, anchor_, offset_); anchor != npos; anchor = Find(heads, anchor_, anchor + 1)) {
        if (auto block = BlockAt(anchor)) {
            offset_ = static_cast<std::size_t>(block->text.data() + block->text.size() - page_.data());
            return block;
        }
    }
    offset_ = headsEnd_ + 1;
    return std::nullopt;
}

std::optional<Block> BlockCutter::BlockAt(std::size_t anchor) const
{
    const std::size_t lowest = offset_;  // a head starts at or after where the last block ended
    // Steps back over a run of at least one character that fits, to the "/" before it; that "/" must not lie
    // before lowest.
    const auto slashBefore = [&](std::size_t end, bool (*fits)(char)) -> std::optional<std::size_t> {
        std::size_t at = end;
        while (at > lowest && fits(page_[at - 1])) {
            --at;
        }
        if (at == end || at == lowest || page_[at - 1] != '/') {
            return std::nullopt;
        }
        return at - 1;
    };

    std::size_t digitsEnd = anchor;
    if (shape_ == BlockShape::Category) {
        // The unescaped "." before "html": one whole character, which is no line break.
        if (digitsEnd <= lowest) {
            return std::nullopt;
        }
        std::size_t character = digitsEnd - 1;
        for (int steps = 0; steps < 3 && character > lowest && IsContinuationByte(page_[character]); ++steps) {
            --character;
        }
        if (IsLineBreak(page_.substr(character, digitsEnd - character))) {
            return std::nullopt;
        }
        digitsEnd = character;
    }
    const auto fileSlash = slashBefore(digitsEnd, IsDigit);
    const auto folderSlash = fileSlash ? slashBefore(*fileSlash, IsDigit) : std::nullopt;
    const auto third = folderSlash ? slashBefore(*folderSlash, IsWordChar) : std::nullopt;
    const auto second = third ? slashBefore(*third, IsWordChar) : std::nullopt;
    const auto start = second ? slashBefore(*second, IsWordChar) : std::nullopt;
    if (!start) {
        return std::nullopt;
    }
    const std::size_t headEnd = anchor + anchor_.size();
    const std::size_t end = Find(page_, endLiteral_, headEnd) + endLiteral_.size();
    const std::size_t pathEnd = shape_ == BlockShape::Category ? *fileSlash + 1 : anchor + std::string_view(".html").size();
    return Block{page_.substr(*start, end - *start), pathEnd - *start};
}

}  // namespace quenlix::scan
