#include "site/SearchPages.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "site/AsciiText.h"
#include "site/CharacterReferences.h"
#include "site/CodePage.h"
#include "site/PageNumber.h"
#include "site/FieldScan.h"
#include "site/PercentEncoding.h"

namespace quenlix {
namespace {

// The pager is short; these keep a hostile page from making its reading costly.
constexpr std::size_t kPagerReach = 64 * 1024;  // bytes after "共N页" looked at
constexpr std::size_t kMostAnchors = 64;
constexpr std::size_t kLongestHref = 2048;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string DecodeCharacterReferences(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '&') {
            // An address keeps a reference to no character as written rather than a replacement character.
            const auto [length, character] = CharacterReferenceAt(text.substr(at), BadCodePoint::LeftAsWritten);
            if (length > 0) {
                out += character;
                at += length;
                continue;
            }
        }
        out += text[at++];
    }
    return out;
}

// What an anchor's text says it leads to: a page number, or one of the pager's words.
std::optional<std::int64_t> AnchorPage(std::string_view text, std::int32_t current, std::int32_t count)
{
    std::string plain;  // the text without its tags, spaces and brackets
    bool inTag = false;
    for (const char c : DecodeCharacterReferences(text)) {
        if (c == '<' || c == '>') {
            inTag = c == '<';
        } else if (!inTag && !IsSpace(c) && c != '[' && c != ']') {
            plain += c;
        }
    }
    if (plain == "首页") {
        return 1;
    }
    if (plain == "末页" || plain == "尾页") {
        return count;
    }
    if (plain == "上一页") {
        return std::int64_t{current} - 1;
    }
    if (plain == "下一页") {
        return std::int64_t{current} + 1;
    }
    std::int32_t number = 0;
    const auto [stop, error] = std::from_chars(plain.data(), plain.data() + plain.size(), number);
    if (plain.empty() || error != std::errc() || stop != plain.data() + plain.size()) {
        return std::nullopt;
    }
    return number;
}

// The href of the anchor tag text[from, end): its quoted or bare value.
std::optional<std::string_view> HrefOf(std::string_view tag)
{
    for (std::size_t at = FindIgnoringAsciiCase(tag, "href", 0); at != std::string_view::npos;
         at = FindIgnoringAsciiCase(tag, "href", at + 4)) {
        if (at > 0 && !IsSpace(tag[at - 1])) {
            continue;
        }
        std::size_t value = at + 4;
        while (value < tag.size() && IsSpace(tag[value])) {
            ++value;
        }
        if (value >= tag.size() || tag[value] != '=') {
            continue;
        }
        ++value;
        while (value < tag.size() && IsSpace(tag[value])) {
            ++value;
        }
        if (value >= tag.size()) {
            return std::nullopt;
        }
        const char quote = tag[value];
        if (quote == '"' || quote == '\'') {
            const std::size_t close = tag.find(quote, value + 1);
            return close == std::string_view::npos ? std::nullopt
                                                   : std::optional(tag.substr(value + 1, close - value - 1));
        }
        std::size_t end = value;
        while (end < tag.size() && !IsSpace(tag[end])) {
            ++end;
        }
        return tag.substr(value, end - value);
    }
    return std::nullopt;
}

struct Anchor {
    std::int64_t page;
    std::string address;
};

// The anchors of the pager: from "共N页" to the end of the element that holds it.
std::vector<Anchor> PagerAnchors(std::string_view page, std::size_t countAt, std::int32_t current, std::int32_t count,
                                 const std::string& siteRoot)
{
    std::string_view pager = page.substr(countAt, kPagerReach);
    std::size_t end = pager.size();
    for (const std::string_view close : {"</div", "</table", "</ul"}) {
        end = std::min(end, FindIgnoringAsciiCase(pager, close, 0));
    }
    pager = pager.substr(0, end);

    std::vector<Anchor> anchors;
    for (std::size_t at = FindIgnoringAsciiCase(pager, "<a", 0);
         at != std::string_view::npos && anchors.size() < kMostAnchors;
         at = FindIgnoringAsciiCase(pager, "<a", at + 2)) {
        if (at + 2 >= pager.size() || !IsSpace(pager[at + 2])) {
            continue;
        }
        const std::size_t tagEnd = pager.find('>', at);
        const std::size_t close =
            tagEnd == std::string_view::npos ? tagEnd : FindIgnoringAsciiCase(pager, "</a", tagEnd);
        if (close == std::string_view::npos) {
            break;
        }
        const auto href = HrefOf(pager.substr(at + 2, tagEnd - at - 2));
        const auto target = AnchorPage(pager.substr(tagEnd + 1, close - tagEnd - 1), current, count);
        if (href && href->size() <= kLongestHref && target && *target >= 1 && *target <= count) {
            if (auto address = PagerAddress(*href, siteRoot)) {
                anchors.push_back({*target, std::move(*address)});
            }
        }
        at = close;
    }
    return anchors;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An address split around the page number: prefix + page + suffix.
struct Template {
    std::string_view prefix;
    std::string_view suffix;

    bool fits(const Anchor& anchor) const
    {
        const std::string& address = anchor.address;
        return address.size() > prefix.size() + suffix.size() && address.starts_with(prefix) &&
               address.ends_with(suffix) &&
               address.substr(prefix.size(), address.size() - prefix.size() - suffix.size()) ==
                   std::to_string(anchor.page) &&
               (prefix.empty() || !IsDigit(prefix.back())) && (suffix.empty() || !IsDigit(suffix.front()));
    }
};

// Two addresses of different pages that differ only in one run of digits, which reads as each one's page.
std::optional<Template> TemplateOf(const Anchor& a, const Anchor& b)
{
    const std::string_view x = a.address;
    const std::string_view y = b.address;
    std::size_t prefix = std::mismatch(x.begin(), x.end(), y.begin(), y.end()).first - x.begin();
    while (prefix > 0 && IsDigit(x[prefix - 1])) {
        --prefix;
    }
    std::size_t suffix = 0;
    while (suffix < x.size() - prefix && suffix < y.size() - prefix &&
           x[x.size() - 1 - suffix] == y[y.size() - 1 - suffix]) {
        ++suffix;
    }
    while (suffix > 0 && IsDigit(x[x.size() - suffix])) {
        --suffix;
    }
    const Template found{x.substr(0, prefix), x.substr(x.size() - suffix)};
    if (found.fits(a) && found.fits(b)) {
        return found;
    }
    return std::nullopt;
}

// One address alone, when exactly one run of digits in it reads as its page.
std::optional<Template> TemplateOf(const Anchor& only)
{
    const std::string_view address = only.address;
    const std::string page = std::to_string(only.page);
    std::optional<Template> found;
    for (std::size_t at = 0; at < address.size();) {
        if (!IsDigit(address[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < address.size() && IsDigit(address[end])) {
            ++end;
        }
        if (address.substr(at, end - at) == page) {
            if (found) {
                return std::nullopt;  // two places the page could be: none is taken
            }
            found = Template{address.substr(0, at), address.substr(end)};
        }
        at = end;
    }
    return found;
}

}  // namespace

std::optional<std::string> PagerAddress(std::string_view href, const std::string& siteRoot)
{
    std::string decoded = DecodeCharacterReferences(href);
    // White space around an attribute's value is no part of the address.
    const auto first = std::find_if_not(decoded.begin(), decoded.end(), IsSpace);
    decoded.erase(decoded.begin(), first);
    while (!decoded.empty() && IsSpace(decoded.back())) {
        decoded.pop_back();
    }
    decoded = decoded.substr(0, decoded.find('#'));
    // Another host ("//host/..."), or the same one under a name the root does not use; nothing at all.
    if (decoded.empty() || decoded.starts_with("//")) {
        return std::nullopt;
    }
    std::string path;
    if (decoded.starts_with(siteRoot + "/")) {
        path = decoded.substr(siteRoot.size());
    } else if (decoded.starts_with("/")) {
        path = decoded;
    } else if (decoded.starts_with("?")) {
        path = std::string(kSearchPath) + decoded;
    } else {
        const std::size_t colon = decoded.find(':');
        if (colon != std::string::npos && colon < decoded.find_first_of("/?")) {
            return std::nullopt;  // a scheme: another site, or script
        }
        const std::string_view folder = kSearchPath.substr(0, kSearchPath.rfind('/') + 1);
        path = std::string(folder) + decoded;
    }
    // As the search address sends its keyword: non-ASCII text in code page 936, every byte of it encoded. A
    // character the code page lacks becomes "%3F", never a bare "?" that would start a query.
    std::string address = siteRoot;
    for (std::size_t at = 0; at < path.size();) {
        const auto byte = static_cast<unsigned char>(path[at]);
        if (byte < 0x80) {
            if (byte <= 0x20 || byte == 0x7F) {
                AppendPercentEncoded(address, byte);
            } else {
                address += path[at];
            }
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < path.size() && static_cast<unsigned char>(path[end]) >= 0x80) {
            ++end;
        }
        for (const char c : Utf8ToCp936(std::string_view(path).substr(at, end - at))) {
            AppendPercentEncoded(address, static_cast<unsigned char>(c));
        }
        at = end;
    }
    return address;
}

SearchPages SearchPages::Read(std::string_view page, std::int32_t current, const std::string& siteRoot)
{
    SearchPages pages;
    const auto digits = scan::FindPageCountDigits(page);
    if (!digits) {
        return pages;
    }
    pages.count_ = std::max(ReadPageNumber(*digits, "page count"), 1);
    if (pages.count_ == 1) {
        return pages;
    }
    const std::size_t countAt = static_cast<std::size_t>(digits->data() - page.data());
    const std::vector<Anchor> anchors = PagerAnchors(page, countAt, current, pages.count_, siteRoot);

    // The split most anchors agree with, from two anchors of different pages, or from one when all lead to one page.
    std::optional<Template> best;
    std::size_t bestFits = 0;
    const auto consider = [&](const std::optional<Template>& candidate) {
        if (!candidate) {
            return;
        }
        const auto fits = static_cast<std::size_t>(std::count_if(
            anchors.begin(), anchors.end(), [&](const Anchor& anchor) { return candidate->fits(anchor); }));
        if (fits > bestFits) {
            best = candidate;
            bestFits = fits;
        }
    };
    bool severalPages = false;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        for (std::size_t j = i + 1; j < anchors.size(); ++j) {
            if (anchors[i].page != anchors[j].page) {
                severalPages = true;
                consider(TemplateOf(anchors[i], anchors[j]));
            }
        }
    }
    // One page alone is all a pager of two pages shows; anchors of several pages that never agree are no pager.
    if (!severalPages) {
        for (const Anchor& anchor : anchors) {
            consider(TemplateOf(anchor));
        }
    }
    if (best) {
        pages.turnable_ = true;
        pages.prefix_ = best->prefix;
        pages.suffix_ = best->suffix;
    }
    return pages;
}

std::optional<std::string> SearchPages::address(std::int32_t n) const
{
    if (!turnable_ || n < 1 || n > count_) {
        return std::nullopt;
    }
    return prefix_ + std::to_string(n) + suffix_;
}

}  // namespace quenlix
