#include "site/BlockCutter.h"

#include "site/FastSearch.h"
#include "site/LineBreaks.h"

namespace quenlix::scan {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "\w" of the pattern dialect: ASCII letters, digits and underscore only.
bool IsWordChar(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether character is one line break (the character "." of the patterns does not match).
bool IsLineBreak(std::string_view character)
{
    return !character.empty() && kBreakLeads[static_cast<unsigned char>(character.front())] &&
           BreakStartsAt(character, 0);
}

}  // namespace

// A block head is "/\w+/\w+/\w+/\d+/\d+" and a fixed tail: for a category page any one character but a line break
// and "html\" class=\"ulink\">", for a search page ".html'>". The tail is found first; the rest of the head is then
// read backwards from it. Neither "/" nor the tail's quotes are "\w", so each part of the head reaches back
// exactly to the "/" before it: a tail gives at most one head, and heads of later tails start later.
BlockCutter::BlockCutter(std::string_view page, BlockShape shape)
    : page_(page),
      shape_(shape),
      anchor_(shape == BlockShape::Category ? "html\" class=\"ulink\">" : ".html'>"),
      endLiteral_(shape == BlockShape::Category ? "</table>" : "</font> "),
      // The library's search wins on the search page's anchor, whose first byte is rare in a page. On the category
      // page's it wins when the anchor is walked alone, yet a whole page is read 10 to 15% slower with it
      // (ExtractCategoryPage, ExtractCategoryPage2000Films), so the hand-written search stays there.
      anchorBy_(shape == BlockShape::Category ? By::Simd : By::Library)
{
    // A block ends at the first end literal after its head, so a head that ends past the last one's start leads
    // to no block.
    const std::size_t last = page.rfind(endLiteral_);
    headsEnd_ = last == npos ? 0 : last;
}

std::optional<Block> BlockCutter::next()
{
    if (offset_ > headsEnd_) {
        return std::nullopt;
    }
    const std::string_view heads = page_.substr(0, headsEnd_);
    for (std::size_t anchor = Find(heads, anchor_, offset_, anchorBy_); anchor != npos;
         anchor = Find(heads, anchor_, anchor + 1, anchorBy_)) {
        if (auto block = blockAt(anchor)) {
            offset_ = static_cast<std::size_t>(block->text.data() + block->text.size() - page_.data());
            return block;
        }
    }
    offset_ = headsEnd_ + 1;
    return std::nullopt;
}

std::optional<Block> BlockCutter::blockAt(std::size_t anchor) const
{
    const std::size_t lowest = offset_;  // a head starts at or after where the last block ended
    // Steps back over a run of at least one character that fits, to the "/" before it; that "/" must not lie
    // before lowest.
    const auto slashBefore = [&](std::size_t end, bool (*fits)(char)) -> std::optional<std::size_t> {
        std::size_t at = end;
        while (at > lowest && fits(page_[at - 1])) {
            --at;
        }
        if (at == end || at == lowest || page_[at - 1] != '/') {
            return std::nullopt;
        }
        return at - 1;
    };

    std::size_t digitsEnd = anchor;
    if (shape_ == BlockShape::Category) {
        // The unescaped "." before "html": one whole character, which is no line break.
        if (digitsEnd <= lowest) {
            return std::nullopt;
        }
        std::size_t character = digitsEnd - 1;
        for (int steps = 0; steps < 3 && character > lowest && IsContinuationByte(page_[character]); ++steps) {
            --character;
        }
        if (IsLineBreak(page_.substr(character, digitsEnd - character))) {
            return std::nullopt;
        }
        digitsEnd = character;
    }
    const auto fileSlash = slashBefore(digitsEnd, IsDigit);
    const auto folderSlash = fileSlash ? slashBefore(*fileSlash, IsDigit) : std::nullopt;
    const auto third = folderSlash ? slashBefore(*folderSlash, IsWordChar) : std::nullopt;
    const auto second = third ? slashBefore(*third, IsWordChar) : std::nullopt;
    const auto start = second ? slashBefore(*second, IsWordChar) : std::nullopt;
    if (!start) {
        return std::nullopt;
    }
    const std::size_t headEnd = anchor + anchor_.size();
    const std::size_t end = Find(page_, endLiteral_, headEnd) + endLiteral_.size();
    const std::size_t pathEnd =
        shape_ == BlockShape::Category ? *fileSlash + 1 : anchor + std::string_view(".html").size();
    return Block{page_.substr(*start, end - *start), pathEnd - *start};
}

}  // namespace quenlix::scan
