#include "site/Fetch.h"

#include "site/CodePage.h"
#include "site/ContentCharset.h"
#include "site/HttpTransfer.h"
#include "site/UnpackBody.h"

namespace quenlix {

std::string FetchBytes(const std::string& url, std::stop_token stop, const FetchLimits& limits)
{
    return HttpGet(url, std::move(stop), limits).body;
}

std::string FetchPage(const std::string& url, std::stop_token stop, const FetchLimits& limits)
{
    // The site's pages are code page 936 whatever they declare, and sometimes gzip although not asked for.
    // One step a statement, so each buffer is freed as soon as the next one is made.
    const std::string body = UnpackBody(FetchBytes(url, std::move(stop), limits), limits.maxInflated);
    return Cp936ToUtf8(body);
}

std::string FetchText(const std::string& url, std::stop_token stop, const FetchLimits& limits)
{
    const HttpResponse response = HttpGet(url, std::move(stop), limits);
    return DecodeByContentType(response.contentType, response.body);
}

}  // namespace quenlix
