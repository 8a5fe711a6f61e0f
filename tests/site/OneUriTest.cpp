// An address leaves the program as one URI: control characters percent-encoded, everything else byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "site/FtpLinks.h"
#include "site/OneUri.h"

namespace quenlix::test {
namespace {

// Each row goes through AsOneUri and must come back byte for byte. C0 controls and DEL become %XX
// of their byte. The two-byte UTF-8 form of a C1 control becomes two escapes (%C2%9B). U+00A0
// shares that C2 lead byte yet stays, so the check looks at the whole sequence. A space, Chinese
// text and an existing "%20" pass unchanged, so nothing is encoded twice.
TEST(OneUri, ControlCharactersArePercentEncodedAndNothingElseChanges)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        // This is a std::string so that the NUL row, built with the s literal, keeps the bytes
        // after its embedded NUL; a plain char pointer would end the text there.
        std::string address;
        std::string expected;
    } cases[] = {
        {"escape sequences that retitle and recolour a terminal", "ftp://h.example/\x1b]0;PWNED\x07\x1b[31m red.mkv",
         "ftp://h.example/%1B]0;PWNED%07%1B[31m red.mkv"},
        {"a tab that would add a mirror", "ftp://h/a.mkv\tftp://evil.example/x.mkv",
         "ftp://h/a.mkv%09ftp://evil.example/x.mkv"},
        {"backspace and delete", "ftp://h/safe\b\b\b\bevil\x7f.mkv", "ftp://h/safe%08%08%08%08evil%7F.mkv"},
        {"NUL", "ftp://h/a\0b.mkv"s, "ftp://h/a%00b.mkv"},
        {"C1 control sequence introducer", "ftp://h/\u009b31m.mkv", "ftp://h/%C2%9B31m.mkv"},
        {"a space stays", "ftp://h/My Film 1080p.mkv", "ftp://h/My Film 1080p.mkv"},
        {"Chinese text and a percent sign stay", "ftp://用户:密码@h:21/海港往事.BD%20版.mkv",
         "ftp://用户:密码@h:21/海港往事.BD%20版.mkv"},
        {"characters next to the C1 range stay", "ftp://h/\u00a0\u00e9\u0100.mkv", "ftp://h/\u00a0\u00e9\u0100.mkv"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        // The case name appears in the failure output only when a row fails.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AsOneUri(c.address), c.expected);
    }
}

// The CR LF separators that ExtractFtpLinks writes are controls too, yet they survive, so each
// line is encoded on its own. The repeated anchor stays listed twice and in place, so neither step
// removes duplicates or reorders.
TEST(OneUri, ClipboardTextKeepsItsLineEndsAndOrder)
{
    const std::string page = "<a href=\"ftp://h/1\x1b[2J.mkv\">x</a> <a href=\"ftp://h/2\t3.mkv\">y</a>"
                             "<a href=\"ftp://h/1\x1b[2J.mkv\">again</a>";
    const std::string links = ExtractFtpLinks(page);
    // The extracted list still carries the raw ESC and tab; encoding happens only in
    // LinksAsOneUri.
    EXPECT_EQ(links, "ftp://h/1\x1b[2J.mkv\r\nftp://h/2\t3.mkv\r\nftp://h/1\x1b[2J.mkv\r\n");  // extraction is exact
    EXPECT_EQ(LinksAsOneUri(links), "ftp://h/1%1B[2J.mkv\r\nftp://h/2%093.mkv\r\nftp://h/1%1B[2J.mkv\r\n");
    EXPECT_EQ(LinksAsOneUri(""), "");
}

}  // namespace
}  // namespace quenlix::test
