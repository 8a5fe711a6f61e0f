/*
 * Checks the bounded searches against a plain search of the whole pattern, on thousands of seeded
 * random texts. RandomTexts builds each text from pieces chosen to sit near the bounds. Plain
 * turns the span from CompiledPattern::find into the matched string. Each test compares
 * FirstMatchOnOneLine, or the blocks yielded by LazyBlocks, with that plain result, or with
 * PlainAll when it collects every match. A test stops at the first text that disagrees and prints
 * the pattern and the text.
 */
#include "site/BoundedSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "site/CompiledPattern.h"
#include "tests/support/PlainSearch.h"

namespace quenlix::test {
namespace {

// Random texts built from the pieces that matter to the bounds: the patterns' literals, every kind of line
// break, multi-byte characters and digits. The bounded searches must agree with a plain search on every one.
std::vector<std::string> RandomTexts(std::uint32_t stream, std::size_t count)
{
    // The pieces include each pattern's first and final literals, near-misses such as "</a"
    // without its ">", several line-break forms and multi-byte characters, so literals often land
    // beside or between line breaks.
    const std::vector<std::string> pieces = {"\"ulink\">",
                                             "</a>",
                                             "</a",
                                             "'>",
                                             "<",
                                             "2\" style=\"padding-left:3px\">",
                                             "◎",
                                             "<font color='#",
                                             "</table>",
                                             "x",
                                             "片",
                                             "1",
                                             "-",
                                             ".",
                                             "\r",
                                             "\n",
                                             "\r\n",
                                             "\v",
                                             "\f",
                                             "\u0085",
                                             "\u2028",
                                             "\u2029",
                                             "\xC2\xA0",
                                             "\xE2\x80\xA7",
                                             "/html/gndy/dyzz/20240101/1.html\" class=\"ulink\">",
                                             "/a/b/c/1/2x"};
    // A fixed seed per stream, so each test gets its own texts but a failure can be replayed
    // exactly.
    std::mt19937 random(stream);  // the same texts on every run
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        // Texts run from 0 to 23 pieces, so the empty text is among the inputs and is expected to
        // give no match.
        const std::size_t length = random() % 24;
        for (std::size_t j = 0; j < length; ++j) {
            text += pieces[random() % pieces.size()];
        }
        texts.push_back(text);
    }
    return texts;
}

std::optional<std::string> Plain(const CompiledPattern& pattern, std::string_view text)
{
    // The span is a half-open byte range: start 3 and end 7 select the four bytes text[3] to
    // text[6].
    const auto span = pattern.find(text);
    if (!span) {
        return std::nullopt;
    }
    // The match is copied into an owning string so both sides of each test compare as
    // optional<string>.
    return std::string(text.substr(span->start, span->end - span->start));
}

TEST(BoundedSearchTest, FirstMatchOnOneLineAgreesWithAPlainSearch)
{
    struct Case {
        const char* pattern;
        const char* first;
        const char* final;
    };
    // Each case names the literal the match must begin with and the literal that ends its lazy
    // part, as they appear in the pattern.
    const std::vector<Case> cases = {
        {"\"ulink\">.*?</a>", "\"ulink\">", "</a>"},
        {"'>.*?</a", "'>", "</a"},
        {"2\" style=\"padding-left:3px\">.*?<", "2\" style=\"padding-left:3px\">", "<"},
        {"◎.*?<font color='#", "◎", "<font color='#"},
        {"<.*?<", "<", "<"},  // first and final literal alike
    };
    for (const auto& [source, first, final] : cases) {
        const CompiledPattern& pattern = Compiled(source);
        for (const std::string& text : RandomTexts(7, 4000)) {
            // The default starting offset is used here; later searches from an offset are covered
            // by the next test.
            const auto bounded = FirstMatchOnOneLine(pattern, text, first, final);
            // ASSERT rather than EXPECT ends the test at the first mismatch instead of reporting
            // thousands.
            ASSERT_EQ(bounded ? std::optional<std::string>(*bounded) : std::nullopt, Plain(pattern, text))
                << source << " in \"" << text << "\"";
        }
    }
}

TEST(BoundedSearchTest, SearchesFromTheLastMatchAgreeWithAPlainSearch)
{
    const CompiledPattern& pattern = Compiled("<.*?</a");
    for (const std::string& text : RandomTexts(5, 4000)) {
        std::vector<std::string_view> bounded;
        for (std::size_t from = 0;;) {
            // After a match, from moves to the byte just past it, so matches never overlap. In
            // "<x</a<y</a" the first match covers bytes 0 to 4, from becomes 5, and the next call
            // finds "<y</a".
            const auto match = FirstMatchOnOneLine(pattern, text, "<", "</a", from);
            if (!match) {
                break;
            }
            bounded.emplace_back(*match);
            // The offset is recovered by pointer difference, which holds only because each match
            // views bytes inside text itself.
            from = static_cast<std::size_t>(match->data() + match->size() - text.data());
        }
        ASSERT_EQ(bounded, PlainAll(pattern, text)) << text;
    }
}

TEST(BoundedSearchTest, LazyBlocksAgreeWithAPlainSearchOfTheWholeBlockPattern)
{
    // Compiled(head) finds only where each block starts. LazyBlocks must extend each block to the
    // first "</table>" after it, which is what the lazy [\S\s]*? does in the whole pattern, line
    // breaks included.
    const std::string head = "/\\w+/\\w+/\\w+/\\d+/\\d+.html\" class=\"ulink\">";
    const CompiledPattern& whole = Compiled(head + "[\\S\\s]*?</table>");
    for (const std::string& text : RandomTexts(11, 4000)) {
        std::vector<std::string_view> bounded;
        LazyBlocks blocks(Compiled(head), text, "</table>");
        // next() yields blocks in text order until it returns an empty result.
        while (const auto block = blocks.next()) {
            bounded.emplace_back(*block);
        }
        ASSERT_EQ(bounded, PlainAll(whole, text)) << text;
    }
}

}  // namespace
}  // namespace quenlix::test
