#include "site/FtpFiles.h"

#include <string_view>

#include "site/PercentEncoding.h"
#include "site/Utf8.h"

namespace quenlix {
namespace {

}  // namespace

FtpFile DescribeFtpFile(const std::string& address)
{
    FtpFile file{address, {}, {}};
    std::string_view rest = address;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
    }
    const std::size_t pathStart = rest.find('/');
    std::string_view authority = rest.substr(0, pathStart);
    // A password in the address is the page's, but it has no place in a column anyone can read over a shoulder.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    file.server = std::string(authority);
    std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    // ";type=i" asks for a transfer mode; it is not part of the name.
    if (const std::size_t type = path.rfind(";type="); type != std::string_view::npos && type + 7 == path.size()) {
        path.remove_suffix(7);
    }
    while (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const std::string_view segment = path.substr(path.rfind('/') + 1);
    std::string decoded = PercentDecoded(segment);
    file.name = IsValidUtf8(decoded) ? std::move(decoded) : std::string(segment);
    return file;
}

std::vector<FtpFile> DescribeFtpFiles(const std::vector<std::string>& addresses)
{
    std::vector<FtpFile> files;
    files.reserve(addresses.size());
    for (const std::string& address : addresses) {
        files.push_back(DescribeFtpFile(address));
    }
    return files;
}

}  // namespace quenlix
