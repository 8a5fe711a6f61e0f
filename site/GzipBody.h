// Compressing bytes into a gzip member: the form UnpackBody inflates, used where pages are served.
#pragma once

#include <string>
#include <string_view>

namespace quenlix {

// A complete gzip member of bytes. Throws std::runtime_error if zlib fails.
std::string GzipBody(std::string_view bytes);

}  // namespace quenlix
