// Keyword lookup in UTF-8 titles.
#pragma once

#include <cstddef>
#include <string_view>

namespace quenlix::demo {

// Position of the first occurrence of needle in text at or after from, comparing ASCII letters without case;
// npos when none. Safe on UTF-8: bytes of multi-byte characters are compared exactly, and a UTF-8 needle can
// only match at character boundaries.
std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t from);

}  // namespace quenlix::demo
