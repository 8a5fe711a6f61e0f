// A film's detail page, which carries its download addresses as quoted ftp addresses.
#pragma once

#include <string>
#include <vector>

#include "demo/Catalogue.h"

namespace quenlix::demo {

// The film's made-up download addresses: one to three, on hosts under quenlix.example.
std::vector<std::string> FtpLinksOf(const Film& film);

// The detail page (UTF-8 HTML): every address once in double quotes, plus copies the client must not take
// (unquoted, single-quoted, upper-case scheme).
std::string RenderDetailPage(const Film& film);

}  // namespace quenlix::demo
