// The clipboard text of a detail page: its quoted ftp addresses, one per line.
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "site/DecodedText.h"

namespace quenlix {

// Every "ftp://..." match with its double quotes removed, each followed by CR LF, in page order.
// A page that is not well-formed UTF-8 gives the empty text. Throws Cancelled once stop is requested (checked
// between addresses).
std::string ExtractFtpLinks(const std::string& page, std::stop_token stop = {});

// The same for a decoder's output, which needs no UTF-8 check.
std::string ExtractFtpLinks(DecodedText page, std::stop_token stop = {});

// The addresses of ExtractFtpLinks's text, in order.
std::vector<std::string> SplitFtpLinks(const std::string& links);

}  // namespace quenlix
