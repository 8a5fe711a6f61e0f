#include "site/FastSearch.h"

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

namespace {

// Each place whose first and last bytes fit is compared in full.
std::size_t FindBySimd(std::string_view text, std::string_view needle, std::size_t from)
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

}  // namespace

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from, By by)
{
    if (by == By::Library) {
        return from > text.size() ? npos : text.find(needle, from);
    }
    return FindBySimd(text, needle, from);
}

}  // namespace quenlix::scan
