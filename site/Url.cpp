/*
 * Parses an address with libcurl's URL API and copies out the parts callers need. Any text libcurl
 * refuses, an empty host, or a scheme other than http and https gives nothing. Each part is
 * fetched by a fresh curl_url_get, copied into a std::string, and the libcurl copy is freed at
 * once.
 */
#include "site/Url.h"

#include <curl/curl.h>

#include <memory>

namespace quenlix {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A part libcurl cannot give, such as a port the address does not name, comes back as nothing
// rather than as an empty string.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::string value = text;
    curl_free(text);
    return value;
}

bool IsPlain(std::string_view text)
{
    for (const unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<UrlParts> ParseUrl(std::string_view text)
{
    // libcurl would quietly take a NUL as the end, and with its defaults it refuses spaces and controls; the
    // check here does not depend on the version.
    if (text.empty() || !IsPlain(text)) {
        return std::nullopt;
    }
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    UrlParts parts;
    const std::optional<std::string> scheme = Part(url.get(), CURLUPART_SCHEME);
    const std::optional<std::string> host = Part(url.get(), CURLUPART_HOST);
    const std::optional<std::string> port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port || (*scheme != "http" && *scheme != "https") || host->empty()) {
        return std::nullopt;
    }
    parts.scheme = *scheme;
    // Only a host that both opens and closes with a bracket is stripped: "[::1]" becomes "::1".
    parts.host =
        host->size() > 2 && host->front() == '[' && host->back() == ']' ? host->substr(1, host->size() - 2) : *host;
    parts.port = Part(url.get(), CURLUPART_PORT).value_or("");
    parts.effectivePort = std::stoi(*port);
    parts.path = Part(url.get(), CURLUPART_PATH).value_or("/");
    parts.hasUser = Part(url.get(), CURLUPART_USER).has_value() || Part(url.get(), CURLUPART_PASSWORD).has_value();
    parts.hasQuery = Part(url.get(), CURLUPART_QUERY).has_value();
    parts.hasFragment = Part(url.get(), CURLUPART_FRAGMENT).has_value();
    return parts;
}

}  // namespace quenlix
