// The pattern rule of download link extraction, matched by PCRE2: the reference the scanning extractor agrees with.
#include "site/ReferenceExtraction.h"

#include "site/BoundedSearch.h"
#include "site/CompiledPattern.h"
#include "site/Errors.h"
#include "site/Patterns.h"
#include "site/Utf8.h"

namespace quenlix::reference {

std::string ExtractFtpLinks(const std::string& page, std::stop_token stop)
{
    static const CompiledPattern& address = Compiled("\"ftp://.*?\"");
    std::string clipboard;
    // Checked once; a page that is not valid UTF-8 holds no match, as with AllMatches.
    if (!IsValidUtf8(page)) {
        return clipboard;
    }
    // Matches are never empty, so each search starts where the last match ended.
    for (std::size_t from = 0;;) {
        if (stop.stop_requested()) {
            throw Cancelled("extraction cancelled");
        }
        const auto match = FirstMatchOnOneLine(address, page, "\"ftp://", "\"", from);
        if (!match) {
            break;
        }
        clipboard += StripAll(std::string(*match), "\"");
        clipboard += "\r\n";
        from = static_cast<std::size_t>(match->data() + match->size() - page.data());
    }
    return clipboard;
}

}  // namespace quenlix::reference
