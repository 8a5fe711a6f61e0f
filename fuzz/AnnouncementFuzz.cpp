// The version announcement over any bytes: splitting loses nothing, and a published version is four digits.
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "startup/SplitText.h"
#include "startup/VersionAnnouncement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::Require;
    const std::string page = quenlix::fuzz::Bytes(data, size);

    const std::vector<std::string> parts = quenlix::SplitText(page, "|");
    // at(0) requires at least one part, even for an empty page; joining every part with "|" must
    // rebuild the page byte for byte.
    std::string joined = parts.at(0);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        Require(parts[i].find('|') == std::string::npos, "no part holds the separator");
        joined += "|" + parts[i];
    }
    Require(joined == page, "the parts joined again give the text");

    if (const auto version = quenlix::PublishedVersion(page)) {
        Require(version->size() == 7, "a version is four single digits");
        for (std::size_t i = 0; i < version->size(); ++i) {
            const char c = (*version)[i];
            Require(i % 2 == 1 ? c == '.' : (c >= '0' && c <= '9'), "digits separated by dots");
        }
        // The version found must stand on the page framed exactly as "Quenlix|VERSION|".
        Require(page.find("Quenlix|" + *version + "|") != std::string::npos, "the announcement is on the page");
    }
    return 0;
}
