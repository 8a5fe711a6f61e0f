// Inflating bodies the site sends gzip-compressed although the request asked for none.
#pragma once

#include <cstddef>
#include <string>

namespace quenlix {

// The body inflated when its bytes 1 and 2 are 8B 08, else the body itself, moved rather than copied. Throws
// DecompressionError for any zlib error or when the inflated size would pass maxInflated.
std::string UnpackBody(std::string body, std::size_t maxInflated = 64u << 20);

}  // namespace quenlix
