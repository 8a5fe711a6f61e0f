/*
 * Turns a detail page's HTML into plain text lines, then reads the "◎" label/value fields from
 * that text. FieldText walks the page once. It drops comments and declarations, decodes character
 * references, and replaces bytes that start no well-formed UTF-8 sequence, while LineWriter turns
 * tags into single or blank-line breaks. FieldsOfText cuts that text at each "◎" and at each blank
 * line, and FieldOf reads a label and a trimmed, size-capped value from each piece.
 */
#include "site/FilmFields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "site/AsciiText.h"
#include "site/CharacterReferences.h"
#include "site/Utf8.h"

namespace quenlix {
namespace {

constexpr std::string_view kFieldMark = "◎";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kFullWidthColon = "：";
constexpr std::string_view kSectionTitle = "【";

// The width of the padding (space, tab, full-width or no-break space) at the start of text; 0 when none.
std::size_t PaddingAt(std::string_view text)
{
    if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) {
        return 1;
    }
    if (text.starts_with(kIdeographicSpace)) {
        return kIdeographicSpace.size();
    }
    if (text.starts_with(kNoBreakSpace)) {
        return kNoBreakSpace.size();
    }
    return 0;
}

std::size_t PaddingBefore(std::string_view text)
{
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        return 1;
    }
    if (text.ends_with(kIdeographicSpace)) {
        return kIdeographicSpace.size();
    }
    if (text.ends_with(kNoBreakSpace)) {
        return kNoBreakSpace.size();
    }
    return 0;
}

std::string_view TrimPadding(std::string_view text)
{
    while (const std::size_t width = PaddingAt(text)) {
        text.remove_prefix(width);
    }
    while (const std::size_t width = PaddingBefore(text)) {
        text.remove_suffix(width);
    }
    return text;
}

// How a tag shapes the text around it.
enum class TagEffect { None, LineBreak, BlockBreak, SkipContent };

// LineBreak ends the current line; BlockBreak also puts a blank line before the next text;
// SkipContent drops everything up to the matching closing tag. Any name not listed has no effect.
TagEffect EffectOf(const std::string& name)
{
    static constexpr std::array<std::string_view, 6> kLine = {"br", "p", "li", "tr", "dd", "dt"};
    static constexpr std::array<std::string_view, 16> kBlock = {"table", "div",    "img",  "hr",        "h1", "h2",
                                                                "h3",    "h4",     "h5",   "h6",        "ul", "ol",
                                                                "form",  "iframe", "body", "blockquote"};
    static constexpr std::array<std::string_view, 5> kSkipped = {"script", "style", "title", "textarea", "head"};
    for (const std::string_view line : kLine) {
        if (name == line) {
            return TagEffect::LineBreak;
        }
    }
    for (const std::string_view block : kBlock) {
        if (name == block) {
            return TagEffect::BlockBreak;
        }
    }
    for (const std::string_view skipped : kSkipped) {
        if (name == skipped) {
            return TagEffect::SkipContent;
        }
    }
    return TagEffect::None;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Builds FieldText's output one line at a time.
class LineWriter {
public:
    void text(std::string_view piece) { line_ += piece; }
    void lineBreak() { endLine(); }
    // Breaks in a row collapse: endLine drops empty lines, and the pending flag waits for the next
    // non-empty line, so at most one blank line separates two lines.
    void blockBreak()
    {
        endLine();
        blockPending_ = true;
    }
    std::string finish()
    {
        endLine();
        return std::move(out_);
    }

private:
    void endLine()
    {
        // Trimmed before the check, so a line of only padding counts as empty and leaves nothing
        // behind.
        const std::string_view line = TrimPadding(line_);
        if (!line.empty()) {
            if (line.starts_with(kSectionTitle)) {
                blockPending_ = true;  // "【下载地址】" heads a part of its own
            }
            if (!out_.empty()) {
                // No separator goes before the first line, so a block break at the very start adds
                // no leading blank line.
                out_ += blockPending_ ? "\n\n" : "\n";
            }
            out_ += line;
            blockPending_ = false;
        }
        line_.clear();
    }

    std::string out_;
    std::string line_;
    bool blockPending_ = false;
};

// Offset just past the end of the tag starting at from ('<'), quoted attribute values skipped; text.size()
// when it never ends.
std::size_t TagEnd(std::string_view text, std::size_t from)
{
    char quote = 0;
    // A '>' inside a quoted attribute value does not end the tag; an unclosed quote, or a tag with
    // no '>', runs to the end of text and swallows the rest of the page.
    for (std::size_t i = from + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return text.size();
}

// Offset of "</name" (any case) at or after from; text.size() when there is none.
std::size_t ClosingTag(std::string_view text, const std::string& name, std::size_t from)
{
    // Compares the slice of name's length after each "</" once it has passed through Lower; with
    // no match, text.size() makes the caller skip the rest of the page.
    for (std::size_t i = text.find("</", from); i != std::string_view::npos; i = text.find("</", i + 2)) {
        if (Lower(text.substr(i + 2, name.size())) == name) {
            return i;
        }
    }
    return text.size();
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "译名" is 6 bytes and 2 code
// points.
std::size_t CodePoints(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// A run of characters that are neither padding, a colon nor a line break.
std::size_t WordLength(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] != '\n' && text[i] != ':' && PaddingAt(text.substr(i)) == 0 &&
           !text.substr(i).starts_with(kFullWidthColon)) {
        ++i;
    }
    return i;
}

std::size_t ColonAt(std::string_view text)
{
    if (text.starts_with(':')) {
        return 1;
    }
    return text.starts_with(kFullWidthColon) ? kFullWidthColon.size() : 0;
}

// The field whose text (after its "◎") is region, or nothing when region starts with no label.
std::optional<FilmField> FieldOf(std::string_view region)
{
    std::size_t at = 0;
    while (const std::size_t width = PaddingAt(region.substr(at))) {
        at += width;
    }
    std::size_t word = WordLength(region.substr(at));
    if (word == 0) {
        return std::nullopt;
    }
    // Padding spreads a short label over the width of a long one ("译　　名"): single characters with the same
    // padding between them make one label; anything else after the padding is the value.
    std::string label(region.substr(at, word));
    at += word;
    bool single = CodePoints(label) == 1;
    std::string_view firstGap;
    std::size_t valueStart = at;
    for (;;) {
        if (const std::size_t colon = ColonAt(region.substr(at))) {
            valueStart = at + colon;
            break;
        }
        std::size_t gapEnd = at;
        while (const std::size_t width = PaddingAt(region.substr(gapEnd))) {
            gapEnd += width;
        }
        const std::string_view gap = region.substr(at, gapEnd - at);
        word = WordLength(region.substr(gapEnd));
        const std::string_view next = region.substr(gapEnd, word);
        if (gap.empty() || !single || CodePoints(next) != 1 || (!firstGap.empty() && gap != firstGap)) {
            valueStart = at;
            break;
        }
        label += next;
        firstGap = gap;
        at = gapEnd + word;
    }
    // Too long a label rejects the whole piece, value included, rather than cutting the label
    // short.
    if (CodePoints(label) > kMaxFieldLabelChars) {
        return std::nullopt;
    }
    std::string_view value = region.substr(valueStart);
    // Lines are trimmed already: what is left is padding after the label and the line breaks around the value.
    for (;;) {
        // Alternates Trim and TrimPadding until neither removes anything, since each may uncover
        // what the other strips.
        const std::string_view before = value;
        value = TrimPadding(Trim(value));
        if (value == before) {
            break;
        }
    }
    // Backs up from the cap while the byte at the cut is a continuation byte, so the cut falls
    // before a lead byte and never splits a character. If the cap lands on the third byte of a
    // three-byte character, cut moves back two and that character is dropped whole.
    if (value.size() > kMaxFieldValueBytes) {
        std::size_t cut = kMaxFieldValueBytes;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        value = value.substr(0, cut);
    }
    return FilmField{std::move(label), std::string(value)};
}

}  // namespace

std::string FieldText(std::string_view page)
{
    LineWriter writer;
    std::size_t i = 0;
    while (i < page.size()) {
        const char c = page[i];
        if (c == '<') {
            if (page.substr(i).starts_with("<!--")) {
                const std::size_t end = page.find("-->", i + 4);
                i = end == std::string_view::npos ? page.size() : end + 3;
                continue;
            }
            if (i + 1 < page.size() && (page[i + 1] == '!' || page[i + 1] == '?')) {
                i = TagEnd(page, i);  // <!DOCTYPE ...>, <?xml ...?>
                continue;
            }
            // Skips the '/' of a closing tag. A '<' not followed by an ASCII letter, as in "a <
            // b", is not a tag and stays in the text.
            const std::size_t nameStart = i + (i + 1 < page.size() && page[i + 1] == '/' ? 2 : 1);
            if (nameStart >= page.size() || !IsAsciiLetter(page[nameStart])) {
                writer.text("<");  // a lone "<" is text
                ++i;
                continue;
            }
            std::size_t nameEnd = nameStart;
            while (nameEnd < page.size() &&
                   (IsAsciiLetter(page[nameEnd]) || (page[nameEnd] >= '0' && page[nameEnd] <= '9'))) {
                ++nameEnd;
            }
            // At most 16 letters are lowered; longer names match no listed tag anyway, the longest
            // being "blockquote".
            const std::string name = Lower(page.substr(nameStart, std::min<std::size_t>(nameEnd - nameStart, 16)));
            const bool closing = nameStart == i + 2;
            i = TagEnd(page, i);
            switch (EffectOf(name)) {
            case TagEffect::LineBreak:
                writer.lineBreak();
                break;
            case TagEffect::BlockBreak:
                writer.blockBreak();
                break;
            case TagEffect::SkipContent:
                // After the skip, i sits on the closing tag's "</", which the next pass reads as a
                // closing tag and turns into another block break. A closing tag of a skipped
                // element skips nothing.
                if (!closing) {
                    i = ClosingTag(page, name, i);
                }
                writer.blockBreak();
                break;
            case TagEffect::None:
                break;
            }
            continue;
        }
        if (c == '&') {
            // A length of 0 means no reference was read, and the '&' falls through to be copied as
            // text.
            const auto [length, decoded] = CharacterReferenceAt(page.substr(i), BadCodePoint::Replaced);
            if (length > 0) {
                writer.text(decoded);
                i += length;
                continue;
            }
        }
        if (c == '\n' || c == '\r' || c == '\t') {
            writer.text(" ");  // source line breaks are spaces, as a browser shows them
            ++i;
            continue;
        }
        // A byte that starts no well-formed sequence becomes one U+FFFD, and the scan moves on by
        // a single byte.
        const std::size_t length = WellFormedUtf8Length(page.substr(i));
        if (length == 0) {
            writer.text(kReplacement);
            ++i;
        } else {
            writer.text(page.substr(i, length));
            i += length;
        }
    }
    return writer.finish();
}

std::vector<FilmField> FieldsOfText(std::string_view text)
{
    std::vector<FilmField> fields;
    std::size_t blockEnd = 0;
    // Each "◎" starts a piece that runs to the next "◎" or the next blank line, whichever comes
    // first. Pieces FieldOf rejects are dropped and do not count toward kMaxFilmFields.
    for (std::size_t mark = text.find(kFieldMark); mark != std::string_view::npos && fields.size() < kMaxFilmFields;) {
        const std::size_t start = mark + kFieldMark.size();
        const std::size_t nextMark = text.find(kFieldMark, start);
        // Both searches only move forward, so the whole read stays linear.
        if (blockEnd != std::string_view::npos && blockEnd < start) {
            // Looked up again only once the previous blank line lies behind this mark. npos,
            // meaning no blank line is left, is kept for good.
            blockEnd = text.find("\n\n", start);
        }
        const std::size_t end = std::min(nextMark, blockEnd);
        if (std::optional<FilmField> field =
                FieldOf(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) {
            fields.push_back(std::move(*field));
        }
        mark = nextMark;
    }
    return fields;
}

std::vector<FilmField> ReadFilmFields(std::string_view page)
{
    return FieldsOfText(FieldText(page));
}

}  // namespace quenlix
