// A film's detail page, which carries its download addresses as quoted ftp addresses.
#pragma once

#include <string>
#include <vector>

#include "demo/Catalogue.h"

namespace quenlix::demo {

// The film's download addresses: one to three, on made-up hosts under quenlix.example, or all under ftpRoot
// ("ftp://host[:port]") when it is given.
std::vector<std::string> FtpLinksOf(const Film& film, const std::string& ftpRoot = {});

// The detail page (UTF-8 HTML): every address once in double quotes, plus copies the client must not take
// (unquoted, single-quoted, upper-case scheme).
std::string RenderDetailPage(const Film& film, const std::string& ftpRoot = {});

}  // namespace quenlix::demo
