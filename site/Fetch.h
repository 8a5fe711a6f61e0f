// Fetching pages from the film site and the maker's pages over plain HTTP.
#pragma once

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>

namespace quenlix {

// Bounds that keep a dead or hostile server from hanging a job or exhausting memory.
struct FetchLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds idleTimeout{30'000};     // longest wait for the next received byte
    std::chrono::milliseconds overallTimeout{60'000};  // the whole fetch, from the start of connecting
    std::size_t maxBody = 32u << 20;                   // bytes received
    std::size_t maxInflated = 64u << 20;               // bytes after inflating a gzip body
};

// Body bytes of a GET of url with the site's fixed request. Throws FetchError for a failed connection,
// a time-out, a response over its caps or a final status outside 2xx; FetchCancelled when stop is requested.
std::string FetchBytes(const std::string& url, std::stop_token stop = {}, const FetchLimits& limits = {});

// FetchBytes, UnpackBody, then code page 936 decoding into UTF-8.
std::string FetchPage(const std::string& url, std::stop_token stop = {}, const FetchLimits& limits = {});

// GET of url decoded by the charset its Content-Type names (not unpacked). Returns UTF-8.
std::string FetchText(const std::string& url, std::stop_token stop = {}, const FetchLimits& limits = {});

}  // namespace quenlix
