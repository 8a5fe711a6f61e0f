/*
 * Checks CompiledPattern. Its JIT and interpreter engines must find the same spans. A match too
 * deep for the JIT stack must still succeed, and runaway backtracking must throw
 * ExtractionTooCostly rather than run on. Compiled must hand every thread the same object for a
 * pattern, and IsValidUtf8 must agree with the pattern library's own UTF-8 check.
 */
#include "site/CompiledPattern.h"

#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "site/Errors.h"
#include "site/Patterns.h"
#include "site/Utf8.h"

namespace quenlix::test {
namespace {

struct Case {
    std::string pattern;
    std::string text;
};

std::optional<std::pair<std::size_t, std::size_t>> Spans(const Case& c, MatchEngine engine)
{
    // Both engines run on the same pattern and text, so any difference in the returned start or
    // end offset counts as a disagreement.
    const auto span = Compiled(c.pattern).find(c.text, 0, 0, engine);
    if (!span) {
        return std::nullopt;
    }
    return std::pair(span->start, span->end);
}

TEST(CompiledPatternTest, JitAndInterpreterAgree)
{
    // The cases cover full-width digits, a line separator met by '.', CR LF inside lazy spans, a
    // lookbehind, and "x*", whose empty match at offset 0 checks that an empty span is reported
    // alike.
    const std::vector<Case> cases = {
        {"\\d+", "第１２集 第34集"},
        {"a.b", "a\u2028b a中b"},
        {"\"ulink\">.*?</a>", "\"ulink\">片名\r\n</a> \"ulink\">片名</a>"},
        {"/\\w+/\\w+/\\w+/\\d+/\\d+.html\" class=\"ulink\">[\\S\\s]*?</table>",
         "x/html/gndy/dyzz/20240101/64321.html\" class=\"ulink\">片\r\n</table></table>"},
        {"◎.*?<font color='#", "◎译名\u0085◎片名<font color='#8F8C89'>"},
        {"(?<!\\d)\\d+-\\d+-\\d+", "12345-6 2024-01-05"},
        {"x*", "abc"},
        {"共\\d+页", "第1页 共007页"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Spans(c, MatchEngine::Jit), Spans(c, MatchEngine::Interpreter)) << c.pattern << " in " << c.text;
    }
}

TEST(CompiledPatternTest, MatchTooDeepForTheJitStackFallsBackToTheInterpreter)
{
    // Each repeat of the group leaves a backtracking point: far more than the JIT's default stack holds.
    const std::string text = std::string(200000, 'a') + "c";
    const CompiledPattern& pattern = Compiled("(a|b)*c");
    const auto span = pattern.find(text);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->start, 0u);
    // The whole text is the match: 200000 'a's and the 'c', so end is 200001.
    EXPECT_EQ(span->end, text.size());
}

TEST(CompiledPatternTest, RunawayBacktrackingIsAClearErrorNotAHang)
{
    const std::string text = std::string(40, 'a') + "b";
    // The text ends in 'b', so "(a+)+$" can match nowhere, and the nested quantifiers would
    // otherwise retry exponentially many ways of splitting the 40 'a's.
    EXPECT_THROW(FirstMatch(text, "(a+)+$"), ExtractionTooCostly);
}

TEST(CompiledPatternTest, EachPatternIsCompiledOnceAndSharedByEveryThread)
{
    const CompiledPattern* first = &Compiled("共\\d+页");
    std::vector<const CompiledPattern*> seen(4);
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own slot, so the vector needs no lock.
        threads.emplace_back([&seen, i] { seen[i] = &Compiled("共\\d+页"); });
    }
    // Destroying the jthreads joins them all, so every slot is written before it is read below.
    threads.clear();
    for (const CompiledPattern* pattern : seen) {
        // The address matching the first call's shows the pattern was compiled once and reused.
        EXPECT_EQ(pattern, first);
    }
}

TEST(CompiledPatternTest, Utf8ValidityFollowsThePatternLibrary)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"共170页 \xF0\x9F\x8E\xAC \xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false},          // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},      // five-byte form
        {"\xFC\x84\x80\x80\x80\x80", false},  // six-byte form
        {"\xED\xA0\x80", false},              // surrogate
        {"\xC0\xAF", false},                  // overlong
        {"abc\xFF", false},
        {"\xE4\xB8", false},  // cut short
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(text), valid) << text;
    }
    // Random bytes around the edges of every range, against the library's own check (the empty pattern matches
    // any valid subject at once).
    const std::vector<unsigned char> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                              0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                              0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFC, 0xFF};
    std::mt19937 random(3);
    for (int i = 0; i < 20000; ++i) {
        // Texts are 0 to 11 bytes long, with about two bytes in three replaced by an edge byte and
        // the rest left as 'a'.
        std::string text(random() % 12, 'a');
        for (char& c : text) {
            if (random() % 3 != 0) {
                c = static_cast<char>(edges[random() % edges.size()]);
            }
        }
        ASSERT_EQ(IsValidUtf8(text), Compiled("").find(text).has_value()) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace quenlix::test
