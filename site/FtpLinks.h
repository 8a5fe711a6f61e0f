// The clipboard text of a detail page: its quoted ftp addresses, one per line.
#pragma once

#include <stop_token>
#include <string>

namespace quenlix {

// Every "ftp://..." match with its double quotes removed, each followed by CR LF, in page order.
// Throws Cancelled once stop is requested (checked between matches).
std::string ExtractFtpLinks(const std::string& page, std::stop_token stop = {});

}  // namespace quenlix
