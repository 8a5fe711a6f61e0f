// The clipboard text of a detail page: its quoted ftp addresses, one per line.
#pragma once

#include <string>

namespace quenlix {

// Every "ftp://..." match with its double quotes removed, each followed by CR LF, in page order.
std::string ExtractFtpLinks(const std::string& page);

}  // namespace quenlix
