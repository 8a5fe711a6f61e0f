// Turning the pages of a search result. The site names no rule for the address of page N; its result page
// carries a pager beside "共N页" whose anchors (首页, 上一页, the page numbers, 下一页, 末页) point at other pages of
// the same search, their addresses differing only in the page number. Page N's address is built from those
// anchors, so it follows whatever parameters the site writes there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenlix {

// The path the search answers at, against which a pager's relative addresses resolve.
inline constexpr std::string_view kSearchPath = "/plus/search.php";

class SearchPages {
public:
    // The pager of a search result page (UTF-8, as decoded), which is page current of its result.
    // Throws ConversionError when the page count does not fit a 32-bit integer, as the listing does.
    static SearchPages Read(std::string_view page, std::int32_t current, const std::string& siteRoot);

    // The result's page count: 1 when the page names none.
    std::int32_t count() const { return count_; }

    // Whether the anchors gave a way to other pages.
    bool turnable() const { return turnable_; }

    // Page n's address (1 to count), or nothing when n is out of range or there is nothing to turn.
    std::optional<std::string> address(std::int32_t n) const;

private:
    std::int32_t count_ = 1;
    bool turnable_ = false;
    std::string prefix_;  // an address is prefix_ + the page number in decimal + suffix_
    std::string suffix_;
};

// An anchor's href as an address of the site: character references decoded, resolved against siteRoot (relative
// ones against the search's path), every byte outside printable ASCII of its code page 936 form percent-encoded,
// and any fragment dropped. Nothing for an address elsewhere than siteRoot, or one that is not http.
std::optional<std::string> PagerAddress(std::string_view href, const std::string& siteRoot);

}  // namespace quenlix
