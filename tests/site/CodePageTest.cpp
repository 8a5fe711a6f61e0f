/*
 * Checks the conversions to UTF-8. Cp936ToUtf8 is run on valid, truncated and invalid byte runs
 * and round-tripped through Utf8ToCp936; Latin1ToUtf8 is checked byte by byte; CharsetToUtf8 is
 * checked for its result flag.
 */
#include "site/CodePage.h"

#include <gtest/gtest.h>

namespace quenlix::test {
namespace {

// The UTF-8 form of the replacement character, expected once for each undecodable run in the cases
// below.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Cp936ToUtf8, DecodesAndReplacesInvalidBytesWithoutLosingNeighbours)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"plain <b>html</b>", "plain <b>html</b>"},
        {"\xD6\xD0\xCE\xC4\xD2\xB3\xC3\xE6", "中文页面"},
        {"\x80", "€"},
        {"ab\xB5", "ab" + kReplacement},        // a lead byte cut off by the end
        {"\xB5 x", kReplacement + " x"},        // a lead byte followed by ASCII keeps the ASCII
        {"\xFF\xB5\xE7", kReplacement + "电"},  // 0xFF leads nothing in this code page
        {"x\xB5\xE7\x81", "x电" + kReplacement},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        // EXPECT rather than ASSERT lets every case report, with SCOPED_TRACE naming the expected
        // text of the failing one.
        EXPECT_EQ(Cp936ToUtf8(bytes), text);
    }
}

TEST(Cp936ToUtf8, LargeTextSurvivesTheRoundTrip)
{
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "第" + std::to_string(i) + "页电影;";
    }
    // 5000 numbered repeats make a text of tens of kilobytes, far longer than any case in the
    // table above.
    EXPECT_EQ(Cp936ToUtf8(Utf8ToCp936(text)), text);
}

TEST(Latin1ToUtf8, EveryByteBecomesOneCharacter)
{
    // The explicit lengths keep the embedded zero byte. The 6 input bytes become 9, because the
    // three bytes at or above 0x80 each take two bytes in UTF-8.
    EXPECT_EQ(Latin1ToUtf8(std::string("a\x00\x7F\x80\xE9\xFF", 6)),
              std::string("a\x00\x7F\xC2\x80\xC3\xA9\xC3\xBF", 9));
}

TEST(CharsetToUtf8, KnownNamesDecodeUnknownNamesReportFalse)
{
    std::string text;
    ASSERT_TRUE(CharsetToUtf8("\xE9t\xE9", "ISO-8859-1", text));
    EXPECT_EQ(text, "été");
    ASSERT_TRUE(CharsetToUtf8("ok\xC3(", "UTF-8", text));
    EXPECT_EQ(text, "ok" + kReplacement + "(");
    // The same output string is reused; for the unknown name only the false result is checked, not
    // what text then holds.
    EXPECT_FALSE(CharsetToUtf8("abc", "no-such-charset", text));
}

}  // namespace
}  // namespace quenlix::test
