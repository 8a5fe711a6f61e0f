// The files a detail page offers, one per ftp address: what a user chooses among before downloading.
#pragma once

#include <string>
#include <vector>

namespace quenlix {

struct FtpFile {
    std::string address;  // as the page has it
    std::string name;     // the last path segment, percent-decoded; the raw segment when that is not UTF-8
    std::string server;   // host and port, without any user name or password the address carries
};

FtpFile DescribeFtpFile(const std::string& address);

// One file per address, in the order given (page order).
std::vector<FtpFile> DescribeFtpFiles(const std::vector<std::string>& addresses);

}  // namespace quenlix
