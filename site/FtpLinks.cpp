#include "site/FtpLinks.h"

#include "site/BoundedSearch.h"
#include "site/CompiledPattern.h"
#include "site/Errors.h"
#include "site/Patterns.h"

namespace quenlix {

std::string ExtractFtpLinks(const std::string& page, std::stop_token stop)
{
    static const CompiledPattern& address = Compiled("\"ftp://.*?\"");
    std::string clipboard;
    // Checked once; a page that is not valid UTF-8 holds no match, as with AllMatches.
    if (!IsValidUtf8(page)) {
        return clipboard;
    }
    MatchesEndingWith matches(address, page, "\"");
    for (;;) {
        if (stop.stop_requested()) {
            throw Cancelled("extraction cancelled");
        }
        const auto match = matches.Next();
        if (!match) {
            break;
        }
        clipboard += StripAll(std::string(*match), "\"");
        clipboard += "\r\n";
    }
    return clipboard;
}

}  // namespace quenlix
