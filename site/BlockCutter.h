// Cutting a listing page into its film blocks without a pattern engine: the blocks are the non-overlapping
// matches of the reference extraction's block pattern (ReferenceExtraction.h), found from a fixed tail each.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "site/FastSearch.h"

namespace quenlix::scan {

// The kinds of listing page: how a film block starts and where it ends.
enum class BlockShape {
    Category,  // "/\w+/\w+/\w+/\d+/\d+.html\" class=\"ulink\">[\S\s]*?</table>"
    Search,    // "/\w+/\w+/\w+/\d+/\d+\.html'>[\S\s]*?</font> "
};

// One film block of a page.
struct Block {
    std::string_view text;    // from its detail page path to its end literal, both included
    std::size_t pathEnd = 0;  // end of its "/\w+/\w+/\w+/\d+/" (category) or "...\.html" (search) in text
};

// Cuts a page into its film blocks, front to back, each block once: the non-overlapping matches of the shape's
// block pattern, in order.
class BlockCutter {
public:
    BlockCutter(std::string_view page, BlockShape shape);

    std::optional<Block> next();

private:
    // The block whose head ends in the anchor at `anchor`, when the text before the anchor completes its head.
    std::optional<Block> blockAt(std::size_t anchor) const;

    std::string_view page_;
    BlockShape shape_;
    std::string_view anchor_;  // the fixed text every head ends with
    std::string_view endLiteral_;
    By anchorBy_;
    std::size_t headsEnd_ = 0;  // a head must end by here: where the last end literal starts
    std::size_t offset_ = 0;    // blocks start at or after here
};

}  // namespace quenlix::scan
