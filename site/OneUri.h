// An ftp address as it leaves the program (clipboard, command-line output, download managers): always one URI.
// A control character inside it could act on a terminal or split the line into two addresses for a reader that
// takes tab-separated mirrors, so each one is percent-encoded; everything else stays exactly as the page has it.
#pragma once

#include <string>
#include <string_view>

namespace quenlix {

// address with every control character (U+0000 to U+001F, U+007F and U+0080 to U+009F) percent-encoded as the
// bytes of its UTF-8 form ("%1B", "%09", "%C2%9B"). Spaces, "%" and non-ASCII text are left alone, so an address
// without control characters comes back byte for byte.
std::string AsOneUri(std::string_view address);

// ExtractFtpLinks's text (each address followed by CR LF) with AsOneUri applied to every address.
std::string LinksAsOneUri(std::string_view links);

}  // namespace quenlix
