// A site root over any bytes: a root taken is one http address with no path, query, user or fragment, taken
// again unchanged, so every page address built on it stays on that host.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "settings/Settings.h"
#include "site/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::Require;
    const std::string text = quenlix::fuzz::Bytes(data, size);
    const std::optional<std::string> root = quenlix::CheckedSiteRoot(text);
    if (!root) {
        return 0;
    }
    Require(quenlix::CheckedSiteRoot(*root) == root, "a root taken is taken again unchanged");
    const std::optional<quenlix::UrlParts> parts = quenlix::ParseUrl(*root + "/page.html");
    Require(parts.has_value(), "a page on the root parses");
    Require(parts->scheme == "http" && parts->path == "/page.html", "a page on the root keeps its path");
    Require(!parts->hasUser && !parts->hasQuery && !parts->hasFragment, "the root adds nothing to a page address");
    return 0;
}
