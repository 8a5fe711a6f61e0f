// Site text in quenlix-cli's plain output can neither act on a terminal nor change the shape of the lines;
// --json keeps it exactly. Addresses are one URI in both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli/ListingOutput.h"
#include "cli/PlainField.h"

namespace quenlix::cli {
namespace {

using namespace std::string_literals;

TEST(PlainField, ControlsBecomeReplacementCharactersAndTabsSpaces)
{
    const std::string r = "\uFFFD";
    const struct {
        const char* name;
        std::string text;
        std::string field;
        std::string lineStart;
    } cases[] = {
        {"terminal title and colour", "\x1b]0;PWNED\x07\x1b[31mred", r + "]0;PWNED" + r + r + "[31mred",
         r + "]0;PWNED" + r + r + "[31mred"},
        {"tab inside", "a\tb", "a b", "a b"},
        {"line breaks of every kind", "a\r\nb\x0b\x0c\u0085\u2028\u2029c", "a" + r + r + "b" + r + r + r + r + r + "c",
         "a" + r + r + "b" + r + r + r + r + r + "c"},
        {"backspace, delete, NUL, CSI", "x\b\x7f\0\u009b"s, "x" + r + r + r + r, "x" + r + r + r + r},
        {"a byte that is not UTF-8", "a\xff\xc2z", "a" + r + r + "z", "a" + r + r + "z"},
        {"an option line in disguise", "  dir=/tmp", "  dir=/tmp", "dir=/tmp"},
        {"leading tab and ideographic space", "\t\u3000\u00a0片名 续", " \u3000\u00a0片名 续", "片名 续"},
        {"only spaces", " \t ", "   ", "-"},
        {"empty", "", "", "-"},
        {"markup and Chinese stay", "<b>长津湖</b> &amp; 1080p", "<b>长津湖</b> &amp; 1080p",
         "<b>长津湖</b> &amp; 1080p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlainField(c.text), c.field);
        EXPECT_EQ(PlainLineStart(c.text), c.lineStart);
    }
}

// A page shown on a terminal keeps its lines and tabs; nothing in it can act on the terminal.
TEST(PlainField, TerminalTextKeepsLinesAndDisarmsControls)
{
    const std::string r = "\uFFFD";
    const struct {
        const char* name;
        std::string page;
        std::string shown;
    } cases[] = {
        {"CR LF and LF lines, tabs", "<p>\t一</p>\r\n<p>二</p>\n", "<p>\t一</p>\n<p>二</p>\n"},
        {"terminal title, colour, clear screen", "\x1b]0;PWNED\x07\x1b[2J", r + "]0;PWNED" + r + r + "[2J"},
        {"a lone CR would overwrite the line", "shown\rhidden", "shown" + r + "hidden"},
        {"NUL, backspace, DEL, CSI, a byte that is not UTF-8", "a\0\b\x7f\u009b\xff"s, "a" + r + r + r + r + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalText(c.page), c.shown);
    }
}

// Hostile rows: every line is "pages: ...", a row of exactly four tab-separated fields, "error: ..." or an
// address line "  ftp://...", and no byte below 0x20 but tab and LF.
TEST(ListingOutput, HostileRowsKeepTheLinesShape)
{
    ListingResult listing;
    listing.pageCount = 3;
    listing.rows = {
        {"  dir=/home/x", "2024-01-01", "intro\twith tab", "http://s/1.html"},
        {"\x1b]0;PWNED\x07", "\x1b[2J", "line\u2028break\r\nhere", std::nullopt},
        {"", "", "", "http://s/3.html"},
    };
    const std::vector<RowAddresses> addresses = {
        {{"ftp://h/\x1b[31m red.mkv", "ftp://h/a\tftp://evil/b"}, std::nullopt, {}},
        {{}, "the listing gives no detail page address", {}},
        {{}, "404 \x1b[31mgone\nfor good", {}},
    };

    const std::string plain = FormatListingPlain(listing, addresses);
    const std::string r = "\uFFFD";
    EXPECT_EQ(plain, "pages: 3\n"
                     "dir=/home/x\t2024-01-01\tintro with tab\thttp://s/1.html\n"
                     "  ftp://h/%1B[31m red.mkv\n"
                     "  ftp://h/a%09ftp://evil/b\n" +
                         r + "]0;PWNED" + r + "\t" + r + "[2J\tline" + r + "break" + r + r + "here\t\n" +
                         "error: the listing gives no detail page address\n"
                         "-\t\t\thttp://s/3.html\n"
                         "error: 404 " +
                         r + "[31mgone" + r + "for good\n");
    for (const char c : plain) {
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') << static_cast<int>(c);
    }

    // JSON keeps the site's text exactly; only the addresses follow the one-URI rule.
    const auto json = nlohmann::json::parse(FormatListingJson(listing, addresses));
    EXPECT_EQ(json["rows"][0]["title"], "  dir=/home/x");
    EXPECT_EQ(json["rows"][1]["title"], "\x1b]0;PWNED\x07");
    EXPECT_EQ(json["rows"][1]["intro"], "line\u2028break\r\nhere");
    EXPECT_EQ(json["rows"][0]["addresses"], nlohmann::json({"ftp://h/%1B[31m red.mkv", "ftp://h/a%09ftp://evil/b"}));
    EXPECT_EQ(json["rows"][2]["error"], "404 \x1b[31mgone\nfor good");
}

}  // namespace
}  // namespace quenlix::cli
