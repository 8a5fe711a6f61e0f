// Download addresses read with fixed-text scans (FieldScan.h); the result is that of the pattern rule in
// ReferenceFtpLinks.cpp, which also reads the pages beyond the scanner's reach.
#include "site/FtpLinks.h"

#include <cstddef>
#include <string_view>

#include "site/Errors.h"
#include "site/FieldScan.h"
#include "site/ReferenceExtraction.h"
#include "site/ScanReach.h"
#include "site/Utf8.h"

namespace quenlix {
namespace {

std::string ScanFtpLinks(std::string_view page, const std::stop_token& stop)
{
    static constexpr std::string_view kOpen = "\"ftp://";
    static constexpr std::string_view kClose = "\"";
    std::string clipboard;
    for (std::size_t from = 0;;) {
        if (stop.stop_requested()) {
            throw Cancelled("extraction cancelled");
        }
        const auto match = scan::FindOnOneLine(page, kOpen, kClose, from);
        if (!match) {
            break;
        }
        // The match is a quote, the address and the first quote after it: the address alone has no quote left.
        clipboard.append(page.substr(match->start + 1, match->end - match->start - 2));
        clipboard += "\r\n";
        from = match->end;
    }
    return clipboard;
}

}  // namespace

std::string ExtractFtpLinks(const std::string& page, std::stop_token stop)
{
    if (!WithinScanReach(page)) {
        return reference::ExtractFtpLinks(page, stop);
    }
    // A page that is not valid UTF-8 holds no match, whether or not stop was requested.
    if (!IsValidUtf8(page)) {
        return {};
    }
    return ScanFtpLinks(page, stop);
}

std::string ExtractFtpLinks(DecodedText page, std::stop_token stop)
{
    if (!WithinScanReach(page.text())) {
        return reference::ExtractFtpLinks(page.text(), stop);
    }
    return ScanFtpLinks(page.text(), stop);
}

// ExtractFtpLinks ends every address with CR LF; an address never holds a line break itself.
std::vector<std::string> SplitFtpLinks(const std::string& links)
{
    std::vector<std::string> addresses;
    for (std::size_t start = 0; start < links.size();) {
        std::size_t end = links.find("\r\n", start);
        if (end == std::string::npos) {
            end = links.size();
        }
        addresses.push_back(links.substr(start, end - start));
        start = end + 2;
    }
    return addresses;
}

}  // namespace quenlix
