// Where the film site's pages are: the root, the category table and the list and search address rules.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace quenlix {

// The configured root of the film site ("http://host[:port]", no trailing slash).
extern const std::string SiteRoot;

struct CategoryPath {
    int index;              // selected index of the category box; -1 is "no item selected"
    std::string_view item;  // the category box's item text (empty for -1)
    std::string_view path;  // path prefix of the category's list pages
};

// The one list of categories: indexes 0, 1, ... in box order, then -1. The category box, the CLI and the tests
// all take their categories from here.
extern const std::array<CategoryPath, 12> CategoryPaths;

// The category box's items, in box order: every row but the last (-1).
std::span<const CategoryPath> CategoryBoxItems();

// True for -1 and every index of the category box: the indexes CategoryPathFor takes.
bool IsCategoryIndex(int index);

// Path prefix for a category index. Throws std::out_of_range for one IsCategoryIndex refuses.
std::string_view CategoryPathFor(int index);

// prefix + page + ".html"; the page text is used verbatim.
std::string ListPageUrl(const std::string& prefix, const std::string& page);

// siteRoot + "/plus/search.php?kwtype=0&keyword=" + EncodeKeyword(keyword).
std::string SearchUrl(const std::string& keyword, const std::string& siteRoot = SiteRoot);

// Every byte of the keyword's code page 936 form as "%XX" (upper-case hex), spaces and letters included.
// keyword is UTF-8; characters code page 936 cannot hold become "?".
std::string EncodeKeyword(const std::string& keyword);

}  // namespace quenlix
