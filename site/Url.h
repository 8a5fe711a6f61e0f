// One parser for the addresses the program is given (the site root, the probe address, a film's page), on
// libcurl's own, so each is read the way the transfer that follows will read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenlix {

struct UrlParts {
    std::string scheme;     // lower case, such as "http"
    std::string host;       // as written; an IPv6 address without its brackets
    std::string port;       // as written, or empty when the address names none
    int effectivePort = 0;  // the port named, or the scheme's own
    std::string path;       // "/" when the address names none
    bool hasUser = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

// An absolute http or https address; nothing for any other text, or one with spaces or control characters.
std::optional<UrlParts> ParseUrl(std::string_view text);

}  // namespace quenlix
