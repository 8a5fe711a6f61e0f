/*
 * Checks DecodeByContentType, which turns a body into UTF-8 according to its Content-Type, and for
 * XML media types according to the document's own declaration. The table covers charset names and
 * aliases, default charsets by media type, and unknown or missing names that fall back to one
 * character per byte. It also checks that ill-formed UTF-8 is replaced byte by byte, and that a
 * charset named only in HTML markup is ignored.
 */
#include "site/ContentCharset.h"

#include <gtest/gtest.h>

namespace quenlix::test {
namespace {

const std::string kGbk = "\xB5\xE7\xD3\xB0";  // 电影 in code page 936
const std::string kUtf8 = "电影";
const std::string kLatin1OfGbk = "\xC2\xB5\xC3\xA7\xC3\x93\xC2\xB0";  // the same bytes, one character each
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(DecodeByContentType, CharsetTable)
{
    // The declarations use both quote styles and spaces around '='; xmlPlain has no encoding, so
    // the UTF-8 default applies.
    const std::string xmlGbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><v>" + kGbk + "</v>";
    const std::string xmlLatin1 = "<?xml version='1.0' encoding = 'iso-8859-1' ?><v>\xE9</v>";
    const std::string xmlPlain = "<?xml version=\"1.0\"?><v>" + kUtf8 + "</v>";
    // The xhtml case names iso-8859-1 in the header but GBK in the document, and the document
    // wins. "UTF-8//IGNORE" counts as unknown, so its 0xFF byte becomes one Latin-1 character.
    const struct {
        std::optional<std::string> contentType;
        std::string body;
        std::string text;
    } cases[] = {
        {"text/html; charset=GBK", kGbk, kUtf8},
        {"text/html; charset=gb2312", kGbk, kUtf8},
        {"text/html;charset=\"CP936\"", kGbk, kUtf8},
        {"TEXT/HTML; Charset=x-gbk", kGbk, kUtf8},
        {"text/html; charset=GB18030", kGbk, kUtf8},
        {"text/html; charset=utf-8", kUtf8, kUtf8},
        {"text/plain; charset=UTF-8", "a\xFFz", "a" + kReplacement + "z"},
        {"text/plain; charset=windows-1252", "\x80", "€"},
        {"text/plain; charset=koi8-r", "\xC1", "а"},
        // No charset: text types are ISO-8859-1, XML text types US-ASCII.
        {"text/html", kGbk, kLatin1OfGbk},
        {"text/plain", "caf\xE9", "café"},
        {"text/xml", "<v>a\xE9</v>", "<v>a" + kReplacement + "</v>"},
        {"text/xml-external-parsed-entity", "\xE9", kReplacement},
        // XML media types follow the document's declaration, UTF-8 without one.
        {"application/xml", xmlGbk, "<?xml version=\"1.0\" encoding=\"GBK\"?><v>" + kUtf8 + "</v>"},
        {"application/rss+xml", xmlLatin1, "<?xml version='1.0' encoding = 'iso-8859-1' ?><v>é</v>"},
        {"application/xhtml+xml; charset=iso-8859-1", xmlGbk,
         "<?xml version=\"1.0\" encoding=\"GBK\"?><v>" + kUtf8 + "</v>"},
        {"application/xml", xmlPlain, xmlPlain},
        // Missing or unknown: one character per byte.
        {std::nullopt, kGbk, kLatin1OfGbk},
        {"text/html; charset=no-such-set", kGbk, kLatin1OfGbk},
        {"text/html; charset=", kGbk, kLatin1OfGbk},
        {"text/html; charset=UTF-8//IGNORE", "\xFF", "\xC3\xBF"},
        {"application/octet-stream", "\xE9", "é"},
    };
    for (const auto& [contentType, body, text] : cases) {
        // A missing header is traced under its own label, since it has no value to print.
        SCOPED_TRACE(contentType.value_or("(no Content-Type)"));
        EXPECT_EQ(DecodeByContentType(contentType, body), text);
    }
}

TEST(DecodeByContentType, IllFormedUtf8BecomesOneReplacementPerByte)
{
    // Builds count replacement characters, the expected output for count ill-formed bytes.
    const auto fffd = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += kReplacement;
        return text;
    };
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\xF4\x90\x80\x80", fffd(4)},          // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", fffd(5)},      // five-byte form
        {"\xFC\x84\x80\x80\x80\x80", fffd(6)},  // six-byte form
        {"\xED\xA0\x80", fffd(3)},              // a surrogate
        {"\xC0\xAF", fffd(2)},                  // overlong "/"
        {"\xFF", fffd(1)},
        {"\xE0\x80\xAF", fffd(3)},                                         // overlong, three bytes
        {"\xE4\xB8", fffd(2)},                                             // cut off by the end
        {"\xF4\x8F\xBF\xBF\xED\x9F\xBF", "\xF4\x8F\xBF\xBF\xED\x9F\xBF"},  // the last valid ones stay
    };
    // Both spellings of the name must reach the same strict UTF-8 decoding.
    for (const char* charset : {"UTF-8", "utf8"}) {
        for (const auto& [bytes, text] : cases) {
            SCOPED_TRACE(std::string(charset) + " " + text);
            // The 'a' and 'z' around each run check that the bytes next to an ill-formed run
            // survive intact.
            EXPECT_EQ(DecodeByContentType(std::string("text/html; charset=") + charset, "a" + bytes + "z"),
                      "a" + text + "z");
        }
    }
    // Other converters can produce such code points too: UCS-4 above U+10FFFF.
    EXPECT_EQ(DecodeByContentType("text/plain; charset=UCS-4BE", std::string("\0\x11\0\0\0\0\0z", 8)), fffd(4) + "z");
}

TEST(DecodeByContentType, CharsetNamedOnlyInTheMarkupIsNotUsed)
{
    const std::string page = "<meta charset=\"gbk\">" + kGbk;
    // The meta tag is decoded like the rest of the body, as ISO-8859-1 for text/html, so the GBK
    // bytes after it become four Latin-1 characters.
    EXPECT_EQ(DecodeByContentType("text/html", page), "<meta charset=\"gbk\">" + kLatin1OfGbk);
}

}  // namespace
}  // namespace quenlix::test
