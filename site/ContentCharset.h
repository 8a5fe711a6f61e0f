// Decoding a response body by the character set its Content-Type header names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenlix {

// The body as UTF-8, decoded by the charset that contentType (the header's value; nullopt when the response
// had none) selects. Invalid sequences become U+FFFD; an unknown charset gives one character per byte.
std::string DecodeByContentType(const std::optional<std::string>& contentType, std::string_view body);

}  // namespace quenlix
