// The download addresses of several detail pages, fetched a few at a time.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "site/Fetch.h"

namespace quenlix {

// The most detail pages fetched at once; more would only burden the site.
inline constexpr std::size_t kMaxDetailFetches = 8;

// What one detail page gave.
struct DetailLinks {
    std::string links;         // ExtractFtpLinks of the page (each address followed by CR LF); empty on failure
    std::exception_ptr error;  // why the page gave nothing: FetchError, DecompressionError, FetchCancelled, ...

    bool ok() const { return !error; }
};

// Called after each finished page with the number finished so far; calls never overlap.
using DetailLinksProgress = std::function<void(std::size_t finished)>;

// Fetches every url with FetchPage and reads its addresses with ExtractFtpLinks, at most `atOnce` pages at a
// time (taken as 1 to kMaxDetailFetches). Results come in the order of urls, whatever order the pages finish
// in; one page's failure never stops the others. Once stop is requested, pages under way are abandoned and
// pages not started are not fetched: both carry FetchCancelled. Returns when every page has its result.
std::vector<DetailLinks> FetchDetailLinks(const std::vector<std::string>& urls, std::size_t atOnce,
                                          std::stop_token stop = {}, const FetchLimits& limits = {},
                                          const DetailLinksProgress& progress = {});

}  // namespace quenlix
