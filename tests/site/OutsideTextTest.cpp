/*
 * Checks that CleanOutsideText replaces each control, line-separator or bidirectional-override
 * character with one '?', and each byte that is not valid UTF-8 with its own '?'. It cuts longer
 * text after maxChars characters and appends "…".
 */
#include "site/OutsideText.h"

#include <gtest/gtest.h>

namespace quenlix::test {
namespace {

TEST(CleanOutsideText, ReplacesWhatActsOnADisplayAndCutsByCharacters)
{
    const struct {
        const char* name;
        std::string text;
        std::size_t maxChars;
        std::string clean;
    } cases[] = {
        {"plain and Chinese text stay", "Not Found 未找到", 200, "Not Found 未找到"},
        {"terminal escapes", "\x1b[2J\x1b]0;x\x07", 200, "?[2J?]0;x?"},
        {"line breaks, tab, DEL and C1", "a\r\nb\tc\x7F\xC2\x85", 200, "a??b?c??"},
        {"bidirectional override and line separator", "\xE2\x80\xAEtxt\xE2\x80\xA8", 200, "?txt?"},
        {"bytes that are not UTF-8", "\xFF\xC3(\xED\xA0\x80\xF0\x82\x82\xAC", 200,
         "??"
         "(???????"},
        {"cut at the limit, by characters", "电影电影电影", 4, "电影电影…"},
        {"exactly at the limit is not cut", "abcd", 4, "abcd"},
        {"a truncated sequence at the end", "ok\xE7\x94", 200, "ok??"},
    };
    // Per-byte replacement of invalid input can be seen in the counts. "ED A0 80" gives three '?'
    // and "F0 82 82 AC" gives four. The valid two-byte C2 85 gives one.
    for (const auto& [name, text, maxChars, clean] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CleanOutsideText(text, maxChars), clean);
    }
    // With no limit given, a 60 KiB run keeps 200 characters plus the ellipsis, so the default
    // limit is 200.
    EXPECT_EQ(CleanOutsideText(std::string(60 * 1024, 'A')), std::string(200, 'A') + "…");
}

}  // namespace
}  // namespace quenlix::test
