#include "site/FtpLinks.h"

#include "site/Patterns.h"

namespace quenlix {

std::string ExtractFtpLinks(const std::string& page)
{
    std::string clipboard;
    for (const std::string& match : AllMatches(page, "\"ftp://.*?\"")) {
        clipboard += StripAll(match, "\"");
        clipboard += "\r\n";
    }
    return clipboard;
}

}  // namespace quenlix
