#include "site/OneUri.h"

#include "site/PercentEncoding.h"

namespace quenlix {

std::string AsOneUri(std::string_view address)
{
    std::string out;
    out.reserve(address.size());
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto byte = static_cast<unsigned char>(address[i]);
        const bool c0OrDel = byte < 0x20 || byte == 0x7F;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; a terminal acts on them like ESC sequences.
        const bool c1 = byte == 0xC2 && i + 1 < address.size() && static_cast<unsigned char>(address[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(address[i + 1]) <= 0x9F;
        if (c0OrDel) {
            AppendPercentEncoded(out, byte);
        } else if (c1) {
            AppendPercentEncoded(out, byte);
            AppendPercentEncoded(out, static_cast<unsigned char>(address[++i]));
        } else {
            out += address[i];
        }
    }
    return out;
}

std::string LinksAsOneUri(std::string_view links)
{
    // Addresses never hold CR or LF (a match stops at a line break), so every CR LF is a separator.
    std::string out;
    out.reserve(links.size());
    while (!links.empty()) {
        const std::size_t end = links.find("\r\n");
        out += AsOneUri(links.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        out += "\r\n";
        links.remove_prefix(end + 2);
    }
    return out;
}

}  // namespace quenlix
