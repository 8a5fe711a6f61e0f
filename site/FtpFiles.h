// The files a detail page offers, one per ftp address: what a user chooses among before downloading.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quenlix {

struct FtpFile {
    std::string address;  // as the page has it
    std::string name;     // the last path segment, percent-decoded; the raw segment when that is not UTF-8
    std::string server;   // host and port, without any user name or password the address carries
};

// The most files a film's list takes: real pages offer a handful, and each one shown may be asked for its size.
inline constexpr std::size_t kMaxFtpFiles = 500;

FtpFile DescribeFtpFile(const std::string& address);

// One file per address, in the order given (page order).
std::vector<FtpFile> DescribeFtpFiles(const std::vector<std::string>& addresses);

}  // namespace quenlix
