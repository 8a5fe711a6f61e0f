#include "site/PageScanner.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "site/LineBreaks.h"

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

// Whether character is one line break (the character "." of the patterns does not match).
bool IsLineBreak(std::string_view character)
{
    return !character.empty() && kBreakLeads[static_cast<unsigned char>(character.front())] &&
           BreakStartsAt(character, 0);
}

}  // namespace

namespace {

// Whether the candidate at offset ends a lazy field: the final literal starts there, or a line break does.
std::optional<LineEnd> FieldEndAt(std::string_view text, std::string_view finalLiteral, std::size_t offset)
{
    if (text[offset] == finalLiteral.front()) {
        if (text.substr(offset, finalLiteral.size()) == finalLiteral) {
            return LineEnd{offset, false};
        }
        return std::nullopt;
    }
    if (BreakStartsAt(text, offset)) {
        return LineEnd{offset, true};
    }
    return std::nullopt;
}

// Whether needle, whose first and last bytes are known to fit, starts at offset. The needles are short marker
// texts: compared in place rather than by a library call per candidate.
bool NeedleAt(std::string_view text, std::string_view needle, std::size_t offset)
{
    for (std::size_t i = 1; i + 1 < needle.size(); ++i) {
        if (text[offset + i] != needle[i]) {
            return false;
        }
    }
    return true;
}

// The scans below look at 32 bytes at a time where the processor has AVX2, at 16 with SSE2, and at one otherwise.
// Each wide loop leaves offset where the narrower one goes on. Candidates (bytes that may start what is looked
// for) are rare in a page, so each is checked on its own.
#if defined(__x86_64__) && defined(__GNUC__)
#define QUENLIX_SCAN_AVX2 1
// Asked once; the features are read first, as this may run before any static constructor that would do it.
bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

__attribute__((target("avx2"))) std::optional<LineEnd> FieldEndAvx2(std::string_view text,
                                                                    std::string_view finalLiteral, std::size_t& offset)
{
    const __m256i ten = _mm256_set1_epi8(0x0A);
    const __m256i three = _mm256_set1_epi8(3);
    const __m256i c2 = _mm256_set1_epi8(static_cast<char>(0xC2));
    const __m256i e2 = _mm256_set1_epi8(static_cast<char>(0xE2));
    const __m256i final = _mm256_set1_epi8(finalLiteral.front());
    for (; offset + 32 <= text.size(); offset += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + offset));
        const __m256i fromTen = _mm256_sub_epi8(bytes, ten);
        const __m256i controls = _mm256_cmpeq_epi8(_mm256_min_epu8(fromTen, three), fromTen);  // 0A to 0D
        const __m256i leads =
            _mm256_or_si256(_mm256_or_si256(controls, _mm256_cmpeq_epi8(bytes, final)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, c2), _mm256_cmpeq_epi8(bytes, e2)));
        for (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(leads)); mask != 0; mask &= mask - 1) {
            if (const auto end =
                    FieldEndAt(text, finalLiteral, offset + static_cast<std::size_t>(__builtin_ctz(mask)))) {
                return end;
            }
        }
    }
    return std::nullopt;
}

__attribute__((target("avx2"))) std::size_t FindAvx2(std::string_view text, std::string_view needle,
                                                     std::size_t& offset)
{
    const std::size_t lastStart = text.size() - needle.size();
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i last = _mm256_set1_epi8(needle.back());
    for (; offset + 31 <= lastStart; offset += 32) {
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + offset));
        const __m256i ends =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + offset + needle.size() - 1));
        const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, last));
        for (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
            const std::size_t candidate = offset + static_cast<std::size_t>(__builtin_ctz(mask));
            if (NeedleAt(text, needle, candidate)) {
                return candidate;
            }
        }
    }
    return npos;
}
#endif

}  // namespace

std::optional<LineEnd> FindFinalOnLine(std::string_view text, std::string_view finalLiteral, std::size_t from)
{
    std::size_t offset = from;
#if defined(QUENLIX_SCAN_AVX2)
    if (HasAvx2()) {
        if (const auto end = FieldEndAvx2(text, finalLiteral, offset)) {
            return end;
        }
    }
#endif
#if defined(__SSE2__)
    const __m128i ten = _mm_set1_epi8(0x0A);
    const __m128i three = _mm_set1_epi8(3);
    const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i e2 = _mm_set1_epi8(static_cast<char>(0xE2));
    const __m128i final = _mm_set1_epi8(finalLiteral.front());
    for (; offset + 16 <= text.size(); offset += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + offset));
        const __m128i fromTen = _mm_sub_epi8(bytes, ten);
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(fromTen, three), fromTen);  // 0A to 0D
        const __m128i leads = _mm_or_si128(_mm_or_si128(controls, _mm_cmpeq_epi8(bytes, final)),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, c2), _mm_cmpeq_epi8(bytes, e2)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(leads)); mask != 0; mask &= mask - 1) {
            if (const auto end =
                    FieldEndAt(text, finalLiteral, offset + static_cast<std::size_t>(__builtin_ctz(mask)))) {
                return end;
            }
        }
    }
#endif
    for (; offset < text.size(); ++offset) {
        const auto byte = static_cast<unsigned char>(text[offset]);
        if (byte == static_cast<unsigned char>(finalLiteral.front()) || kBreakLeads[byte]) {
            if (const auto end = FieldEndAt(text, finalLiteral, offset)) {
                return end;
            }
        }
    }
    return std::nullopt;
}

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from)
{
    const std::size_t length = needle.size();
    if (from > text.size() || length > text.size() - from) {
        return npos;
    }
    if (length <= 1) {
        const void* found =
            length == 0 ? text.data() + from : std::memchr(text.data() + from, needle.front(), text.size() - from);
        return found == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    }
    const std::size_t lastStart = text.size() - length;
    std::size_t offset = from;
    // Starts whose first and last bytes both fit are compared in full: the pair is far rarer in a page than the
    // first byte alone.
#if defined(QUENLIX_SCAN_AVX2)
    if (HasAvx2()) {
        if (const std::size_t found = FindAvx2(text, needle, offset); found != npos) {
            return found;
        }
    }
#endif
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; offset + 15 <= lastStart; offset += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + offset));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + offset + length - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
            const std::size_t candidate = offset + static_cast<std::size_t>(__builtin_ctz(mask));
            if (NeedleAt(text, needle, candidate)) {
                return candidate;
            }
        }
    }
#endif
    for (; offset <= lastStart; ++offset) {
        if (text[offset] == needle.front() && text[offset + length - 1] == needle.back() &&
            NeedleAt(text, needle, offset)) {
            return offset;
        }
    }
    return npos;
}

std::optional<Span> FindOnOneLine(std::string_view text, std::string_view firstLiteral, std::string_view finalLiteral,
                                  std::size_t from)
{
    for (;;) {
        const std::size_t start = Find(text, firstLiteral, from);
        if (start == npos) {
            return std::nullopt;
        }
        const auto end = FindFinalOnLine(text, finalLiteral, start + firstLiteral.size());
        if (!end) {
            return std::nullopt;  // no final literal after this start, so none after a later one either
        }
        if (!end->lineBreak) {
            // The lazy match runs from this start to the first final literal, all on one line.
            return Span{start, end->at + finalLiteral.size()};
        }
        // No start before this line break can reach a final literal without crossing it.
        from = end->at;
    }
}

std::optional<Span> FindLazy(std::string_view text, std::string_view firstLiteral, std::string_view finalLiteral)
{
    const std::size_t start = Find(text, firstLiteral);
    if (start == npos) {
        return std::nullopt;
    }
    const std::size_t end = Find(text, finalLiteral, start + firstLiteral.size());
    if (end == npos) {
        return std::nullopt;
    }
    return Span{start, end + finalLiteral.size()};
}

void PageCountSearch::SearchBefore(std::size_t end)
{
    constexpr std::string_view kOpen = "共";
    constexpr std::string_view kClose = "页";
    end = std::min(end, text_.size());
    if (digits_ || end <= searched_) {
        return;
    }
    // Starts before end only; the digits and "页" after one may lie past it.
    const std::string_view starts = text_.substr(0, std::min(text_.size(), end + kOpen.size() - 1));
    for (std::size_t at = Find(starts, kOpen, searched_); at != npos; at = Find(starts, kOpen, at + 1)) {
        const std::size_t digits = at + kOpen.size();
        std::size_t digitsEnd = digits;
        while (digitsEnd < text_.size() && IsDigit(text_[digitsEnd])) {
            ++digitsEnd;
        }
        // "\d+" is followed by "页", which is no digit: the greedy run is the only one to try.
        if (digitsEnd > digits && text_.substr(digitsEnd, kClose.size()) == kClose) {
            digits_ = text_.substr(digits, digitsEnd - digits);
            break;
        }
    }
    searched_ = end;
}

std::optional<std::string_view> PageCountSearch::Digits()
{
    SearchBefore(text_.size());
    return digits_;
}

std::optional<std::string_view> FindPageCountDigits(std::string_view text)
{
    return PageCountSearch(text).Digits();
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
    for (std::size_t anchor = Find(heads, anchor_, offset_); anchor != npos;
         anchor = Find(heads, anchor_, anchor + 1)) {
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
    const std::size_t pathEnd =
        shape_ == BlockShape::Category ? *fileSlash + 1 : anchor + std::string_view(".html").size();
    return Block{page_.substr(*start, end - *start), pathEnd - *start};
}

}  // namespace quenlix::scan
