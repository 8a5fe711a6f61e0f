// A byte written as "%" and two upper-case hexadecimal digits, as the site's search and every address use it.
#pragma once

#include <string>

namespace quenlix {

inline void AppendPercentEncoded(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

}  // namespace quenlix
