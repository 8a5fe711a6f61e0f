// Compressing a page into a gzip member, as the site sends some pages whatever the request offered.
#pragma once

#include <string>
#include <string_view>

namespace quenlix::demo {

// A complete gzip member of bytes. Throws std::runtime_error if zlib fails.
std::string GzipBody(std::string_view bytes);

}  // namespace quenlix::demo
