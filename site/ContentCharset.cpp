/*
 * Turns a response body into UTF-8 by picking a character set from its Content-Type header value.
 * DecodeByContentType parses the header into a lower-case media type and an optional charset
 * parameter. For an XML media type, a leading <?xml encoding=...?> declaration overrides the
 * header; otherwise text/xml defaults to US-ASCII and everything else to one character per byte.
 * DecodeByCharsetName sends the code page 936 aliases to Cp936ToUtf8 and other names to iconv
 * through CharsetToUtf8. It falls back to Latin1ToUtf8 when the name is empty, contains '/', or is
 * rejected by iconv.
 */
#include "site/ContentCharset.h"

#include <algorithm>
#include <array>

#include "site/AsciiText.h"
#include "site/CodePage.h"

namespace quenlix {

namespace {

// How many bytes of a document are searched for its XML declaration.
constexpr std::size_t kXmlDeclarationWindow = 1024;

std::string_view Unquote(std::string_view value)
{
    // Strips one pair of matching quotes only: 'gbk' becomes gbk, while "gbk' is left as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

struct MediaType {
    std::string type;                    // "text/html", lower case
    std::optional<std::string> charset;  // as written, without quotes
};

MediaType ParseContentType(std::string_view header)
{
    MediaType media;
    const auto semicolon = header.find(';');
    media.type = Lower(Trim(header.substr(0, semicolon)));
    std::string_view rest = semicolon == std::string_view::npos ? std::string_view{} : header.substr(semicolon + 1);
    // Each ';'-separated parameter is checked and one without '=' is skipped; a later charset
    // overwrites an earlier one, so "text/html; charset=a; charset=b" yields b.
    while (!rest.empty()) {
        const auto next = rest.find(';');
        const std::string_view parameter = Trim(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos && Lower(Trim(parameter.substr(0, equals))) == "charset") {
            media.charset = std::string(Trim(Unquote(Trim(parameter.substr(equals + 1)))));
        }
    }
    return media;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsXmlTextType(const std::string& type)
{
    return type == "text/xml" || type == "text/xml-external-parsed-entity";
}

bool IsXmlMediaType(const std::string& type)
{
    return type == "application/xml" || type == "application/xml-external-parsed-entity" ||
           type == "application/xml-dtd" || EndsWith(type, "+xml");
}

// encoding="..." of a leading <?xml ...?> declaration; nullopt when there is none.
std::optional<std::string> XmlDeclaredEncoding(std::string_view body)
{
    if (body.substr(0, 5) != "<?xml") {
        return std::nullopt;
    }
    // Stops at "?>" or at 1024 bytes, whichever comes first (find gives npos when there is no
    // "?>"), so the "encoding" found lies inside the declaration: for <?xml version="1.0"
    // encoding='gbk'?> the value read is gbk.
    const std::string_view declaration = body.substr(0, std::min(body.find("?>"), kXmlDeclarationWindow));
    auto at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = Trim(declaration.substr(at + 8));
    if (rest.empty() || rest.front() != '=') {
        return std::nullopt;
    }
    rest = Trim(rest.substr(1));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) {
        return std::nullopt;
    }
    const auto close = rest.find(rest.front(), 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(rest.substr(1, close - 1));
}

bool IsCodePage936Name(const std::string& lowerName)
{
    static constexpr std::array<std::string_view, 10> kNames = {
        "gbk", "gb2312", "cp936", "ms936", "windows-936", "x-gbk", "csgb2312", "gb_2312-80", "euc-cn", "x-euc-cn",
    };
    return std::find(kNames.begin(), kNames.end(), lowerName) != kNames.end();
}

std::string DecodeByCharsetName(const std::string& name, std::string_view body)
{
    const std::string lower = Lower(name);
    if (IsCodePage936Name(lower)) {
        return Cp936ToUtf8(body);
    }
    // A slash would let a header smuggle iconv options ("//IGNORE") into the name.
    if (!lower.empty() && lower.find('/') == std::string::npos) {
        std::string text;
        // false means iconv does not know the name, and the body then falls through to one
        // character per byte.
        if (CharsetToUtf8(body, name, text)) {
            return text;
        }
    }
    return Latin1ToUtf8(body);
}

}  // namespace

std::string DecodeByContentType(const std::optional<std::string>& contentType, std::string_view body)
{
    if (!contentType) {
        return Latin1ToUtf8(body);
    }
    const MediaType media = ParseContentType(*contentType);
    if (IsXmlMediaType(media.type)) {
        // The document says best what it is written in.
        if (auto declared = XmlDeclaredEncoding(body)) {
            return DecodeByCharsetName(*declared, body);
        }
        // With no declaration, the header's charset is used, else UTF-8, which CharsetToUtf8 only
        // checks rather than converts.
        return DecodeByCharsetName(media.charset.value_or("UTF-8"), body);
    }
    if (media.charset) {
        return DecodeByCharsetName(*media.charset, body);
    }
    if (IsXmlTextType(media.type)) {
        return DecodeByCharsetName("US-ASCII", body);
    }
    return Latin1ToUtf8(body);  // text types default to ISO-8859-1; anything else is one character per byte
}

}  // namespace quenlix
