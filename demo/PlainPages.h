// The site's small pages: the index, the maker's version announcement, update and home pages, and "not found".
#pragma once

#include <string>
#include <string_view>

namespace quenlix::demo {

std::string RenderIndexPage();
// Carries the announcement "Quenlix|VERSION|" that the program's update check reads.
std::string RenderVersionPage(std::string_view version);
std::string RenderUpdatePage(std::string_view version);
std::string RenderMakerPage();
std::string RenderNotFoundPage();

}  // namespace quenlix::demo
