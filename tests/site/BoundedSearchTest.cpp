#include "site/BoundedSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "site/CompiledPattern.h"

namespace quenlix::test {
namespace {

// Random texts built from the pieces that matter to the bounds: the patterns' literals, every kind of line
// break, multi-byte characters and digits. The bounded searches must agree with a plain search on every one.
std::vector<std::string> RandomTexts(std::uint32_t seed, std::size_t count)
{
    const std::vector<std::string> pieces = {
        "\"ulink\">", "</a>", "</a", "'>", "<", "◎", "<font color='#", "</table>", "x", "片", "1", "-", ".",
        "\r", "\n", "\r\n", "\v", "\f", "\u0085", "\u2028", "\u2029", "\xC2\xA0", "\xE2\x80\xA7",
        "/html/gndy/dyzz/20240101/1.html\" class=\"ulink\">"};
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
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
    const auto span = pattern.Find(text);
    if (!span) {
        return std::nullopt;
    }
    return std::string(text.substr(span->start, span->end - span->start));
}

TEST(BoundedSearchTest, FirstMatchOnOneLineAgreesWithAPlainSearch)
{
    const std::vector<std::pair<const char*, const char*>> patterns = {
        {"\"ulink\">.*?</a>", "</a>"},
        {"'>.*?</a", "</a"},
        {"2\" style=\"padding-left:3px\">.*?<", "<"},
        {"◎.*?<font color='#", "<font color='#"},
        {"(?<!\\d)\\d+\\.", "."},
    };
    for (const auto& [source, literal] : patterns) {
        const CompiledPattern& pattern = Compiled(source);
        for (const std::string& text : RandomTexts(7, 4000)) {
            const auto bounded = FirstMatchOnOneLine(pattern, text, literal);
            ASSERT_EQ(bounded ? std::optional<std::string>(*bounded) : std::nullopt, Plain(pattern, text))
                << source << " in \"" << text << "\"";
        }
    }
}

TEST(BoundedSearchTest, MatchesEndingWithAgreesWithAPlainSearch)
{
    const CompiledPattern& pattern = Compiled("/\\w+/\\w+/\\w+/\\d+/\\d+.html\" class=\"ulink\">[\\S\\s]*?</table>");
    for (const std::string& text : RandomTexts(11, 4000)) {
        std::vector<std::string> plain;
        for (std::size_t offset = 0;;) {
            const auto span = pattern.Find(text, offset);
            if (!span) {
                break;
            }
            plain.emplace_back(text.substr(span->start, span->end - span->start));
            offset = span->end;
        }
        std::vector<std::string> bounded;
        MatchesEndingWith matches(pattern, text, "</table>");
        while (const auto match = matches.Next()) {
            bounded.emplace_back(*match);
        }
        ASSERT_EQ(bounded, plain) << text;
    }
}

}  // namespace
}  // namespace quenlix::test
