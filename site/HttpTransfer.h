// One HTTP request on a fresh libcurl handle: the one place libcurl's options are set, for the site's pages and
// for aria2's JSON-RPC alike.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "site/Fetch.h"

namespace quenlix {

struct HttpResponse {
    int status = 0;
    std::string reason;
    std::optional<std::string> contentType;  // nullopt when the response had no Content-Type
    std::string body;
};

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<std::string> headers;  // whole lines, "Name: value"; curl adds Host and Accept when missing
    std::string body;                  // sent with Post
    FetchLimits limits;
};

// The final response to request, whatever its status. Throws FetchError for a bad address, a failed connection,
// a time-out or a response over its caps; FetchCancelled once stop is requested.
HttpResponse HttpTransfer(const HttpRequest& request, std::stop_token stop);

// The final response to a GET of url with the site's fixed request. Throws as HttpTransfer does, and FetchError
// for a final status outside 2xx.
HttpResponse HttpGet(const std::string& url, std::stop_token stop, const FetchLimits& limits);

}  // namespace quenlix
