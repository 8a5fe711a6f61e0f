// Download link extraction over any bytes: the same text as the plain pattern functions give, every line a
// quoted-free ftp address ended by CR LF.
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "site/FtpLinks.h"
#include "site/Patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::Require;
    const std::string page = quenlix::fuzz::Bytes(data, size);
    const std::string clipboard = quenlix::ExtractFtpLinks(page);

    std::string plain;
    for (const std::string& match : quenlix::AllMatches(page, "\"ftp://.*?\"")) {
        plain += quenlix::StripAll(match, "\"") + "\r\n";
    }
    Require(clipboard == plain, "same text as a plain search");
    for (std::size_t at = 0; at < clipboard.size();) {
        const std::size_t end = clipboard.find("\r\n", at);
        Require(end != std::string::npos, "every address ends with CR LF");
        Require(quenlix::fuzz::StartsWith(std::string_view(clipboard).substr(at), "ftp://"),
                "every line is an ftp address");
        at = end + 2;
    }
    return 0;
}
