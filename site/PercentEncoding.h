// A byte written as "%" and two hexadecimal digits, as the site's search and every address use it.
#pragma once

#include <string>
#include <string_view>

namespace quenlix {

inline void AppendPercentEncoded(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);

// Every "%" followed by two hexadecimal digits becomes its byte; any other "%" stays as written. With
// plusIsSpace a "+" is read as a space, as HTML forms send it.
std::string PercentDecoded(std::string_view text, bool plusIsSpace = false);

}  // namespace quenlix
