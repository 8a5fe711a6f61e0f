/*
 * Pins down the pattern dialect behind FirstMatch and AllMatches. Subjects are matched as UTF-8 by
 * character. \d, \w and \s cover only ASCII, and the dot stops at every Unicode line break.
 * Matching is leftmost, lazy quantifiers stop early, and case counts. AllMatches must advance past
 * empty matches by whole characters. Invalid UTF-8 matches nothing rather than throwing. A pattern
 * that fails to compile raises std::logic_error carrying the PCRE message. StripAll removes a
 * literal, not a pattern.
 */
#include "site/Patterns.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quenlix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct DialectCase {
    const char* what;
    std::string text;
    std::string pattern;
    // std::nullopt means no match. An empty string means the pattern matched zero characters. The
    // two must stay distinct, as the "x*" row shows.
    std::optional<std::string> expected;
};

TEST(PatternsTest, DialectIsUtfWithAnyNewlineAndAsciiClasses)
{
    const std::vector<DialectCase> cases = {
        {"empty text", "", "\\d+", std::nullopt},
        {"leftmost match wins", "第12集 第34集", "\\d+", "12"},
        {"full-width digits are not \\d", "第１２集", "\\d+", std::nullopt},
        {"Chinese is not \\w", "电影", "\\w+", std::nullopt},
        {"\\w takes the ASCII run only", "电影abc_9电影", "\\w+", "abc_9"},
        {"full-width space is not \\s", "a\u3000b", "a\\sb", std::nullopt},
        {"literal Chinese around digits", "共170页/4232条记录", "共\\d+页", "共170页"},
        {"the dot is one whole character", "a中b", "a.b", "a中b"},
        {"the dot takes a tab", "a\tb", "a.b", "a\tb"},
        {"the dot stops at LF", "a\nb", "a.b", std::nullopt},
        {"the dot stops at CR", "a\rb", "a.b", std::nullopt},
        {"the dot stops at VT", "a\vb", "a.b", std::nullopt},
        {"the dot stops at FF", "a\fb", "a.b", std::nullopt},
        {"the dot stops at NEL", "a\u0085b", "a.b", std::nullopt},
        {"the dot stops at LS", "a\u2028b", "a.b", std::nullopt},
        {"the dot stops at PS", "a\u2029b", "a.b", std::nullopt},
        {"a title closed on the next line", "\"ulink\">片名\r\n</a>", "\"ulink\">.*?</a>", std::nullopt},
        {"[\\S\\s] crosses lines", "<a>\r\n片名</table>", "<a>[\\S\\s]*?</table>", "<a>\r\n片名</table>"},
        {"lazy stops at the first end", "<a>1</a><a>2</a>", "<a>.*?</a>", "<a>1</a>"},
        {"case matters", "FTP://host", "ftp://\\w+", std::nullopt},
        {"an empty match is a match", "abc", "x*", ""},
    };
    for (const auto& c : cases) {
        // The case description is streamed so a failing row names itself.
        EXPECT_EQ(FirstMatch(c.text, c.pattern), c.expected) << c.what;
    }
}

TEST(PatternsTest, AllMatchesAreInOrderAndDoNotOverlap)
{
    // "aa" is found at offsets 0 and 2, and the search resumes after each match; the fifth 'a' is
    // left over, so no match overlaps.
    EXPECT_THAT(AllMatches("aaaaa", "aa"), ElementsAre("aa", "aa"));
    EXPECT_THAT(AllMatches("共3页 共12页", "共\\d+页"), ElementsAre("共3页", "共12页"));
    EXPECT_THAT(AllMatches("", "\\d+"), IsEmpty());
    EXPECT_THAT(AllMatches("no digits", "\\d+"), IsEmpty());
}

TEST(PatternsTest, AllMatchesStepsPastEmptyMatchesOneCharacterAtATime)
{
    // Each step must land on a character boundary; a byte step inside "中" would break UTF matching.
    EXPECT_THAT(AllMatches("baac", "a*"), ElementsAre("", "aa", "", ""));
    // "中文" is two characters of three bytes each. x? matches empty at byte offsets 0, 3 and 6,
    // giving three matches, not seven.
    EXPECT_THAT(AllMatches("中文", "x?"), ElementsAre("", "", ""));
    // The empty match at 0 is followed by a step over the whole "中". That reaches the 'a' at
    // offset 3, then the empty match at the end.
    EXPECT_THAT(AllMatches("中a", "a?"), ElementsAre("", "a", ""));
    // A non-empty match where an empty one stood is taken before moving on.
    EXPECT_THAT(AllMatches("a", "a??"), ElementsAre("", "a", ""));
    // CR LF is one line break, so one step.
    EXPECT_THAT(AllMatches("\r\n", "x?"), ElementsAre("", ""));
}

// The stray lead and trail bytes make the whole subject fail the UTF-8 check. The valid "abc"
// inside is therefore not found either, and no exception is raised.
TEST(PatternsTest, InvalidUtf8SubjectMatchesNothing)
{
    const std::string broken = "\xFF\xFE abc \xC3";
    EXPECT_EQ(FirstMatch(broken, "abc"), std::nullopt);
    EXPECT_THAT(AllMatches(broken, "\\w+"), IsEmpty());
}

TEST(PatternsTest, PatternThatDoesNotCompileIsALogicErrorWithThePcreMessage)
{
    // FAIL after the call catches a pattern that compiled when it should not; the catch checks
    // that the message text is passed through.
    try {
        FirstMatch("text", "(unclosed");
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("missing closing parenthesis"));
    }
    EXPECT_THROW(AllMatches("text", "[a-"), std::logic_error);
    // Compiled on every call: a bad pattern fails again, a good one after it still works.
    EXPECT_THROW(FirstMatch("text", "(unclosed"), std::logic_error);
    // A good pattern right after a failed one still matches, so a compile failure leaves no state
    // behind.
    EXPECT_EQ(FirstMatch("text", "t.x"), "tex");
}

TEST(PatternsTest, StripAllRemovesEveryLiteralOccurrence)
{
    struct Case {
        std::string text, literal, expected;
    };
    // "aaa" minus "aa" gives "a" because scanning resumes after each removal at offset 2. An empty
    // literal leaves the text unchanged rather than matching everywhere.
    const std::vector<Case> cases = {
        {"a<b<<c<", "<", "abc"},    {"<<<<<<<<", "<", ""}, {"aaa", "aa", "a"},  // left to right, no overlap
        {"共170页", "共", "170页"}, {"Aa.a", "a", "A."},                        // case-sensitive
        {"a.b*c", ".*", "a.b*c"},                                               // a literal, not a pattern
        {"abc", "x", "abc"},        {"", "x", ""},         {"abc", "", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripAll(c.text, c.literal), c.expected) << c.text << " minus " << c.literal;
    }
}

}  // namespace
}  // namespace quenlix::test
