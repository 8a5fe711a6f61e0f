// One GET with the site's fixed request, on a fresh libcurl handle.
#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "site/Fetch.h"

namespace quenlix {

struct HttpResponse {
    int status = 0;
    std::string reason;
    std::optional<std::string> contentType;  // nullopt when the response had no Content-Type
    std::string body;
};

// The final response to a GET of url. Throws FetchError for a failed connection, a time-out, a body over
// limits.maxBody or a final status outside 2xx; FetchCancelled once stop is requested.
HttpResponse HttpGet(const std::string& url, std::stop_token stop, const FetchLimits& limits);

}  // namespace quenlix
