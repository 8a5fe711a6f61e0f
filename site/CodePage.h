// Conversions between the program's UTF-8 texts and the site's legacy code page 936 (GBK), through iconv.
// Every function here that returns UTF-8 returns well-formed UTF-8, whatever its input.
#pragma once

#include <string>
#include <string_view>

namespace quenlix {

// UTF-8 to code page 936 bytes; a character the code page cannot hold becomes "?".
std::string Utf8ToCp936(std::string_view utf8);

// Code page 936 bytes to UTF-8; an invalid byte sequence becomes U+FFFD. Throws std::system_error only if
// iconv itself breaks down.
std::string Cp936ToUtf8(std::string_view bytes);

// One character per byte: byte n becomes U+00nn.
std::string Latin1ToUtf8(std::string_view bytes);

// text with every byte that does not belong to a well-formed UTF-8 sequence replaced by U+FFFD: overlong forms,
// surrogates and code points above U+10FFFF included. Returns text itself (moved) when it is valid already.
std::string ValidUtf8(std::string text);

// Bytes in the named character set (an iconv name) to UTF-8; invalid sequences become U+FFFD.
// Returns false when iconv does not know the name.
bool CharsetToUtf8(std::string_view bytes, const std::string& charset, std::string& out);

}  // namespace quenlix
