// The size of files on ftp servers, asked without fetching them: whether a download address still works, and
// how big it is, before anything is downloaded.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quenlix {

// Why a file's size could not be had.
enum class FtpSizeFailure {
    NotFound,     // the server has no such file (or folder)
    Refused,      // nothing listens at the address
    Timeout,      // no answer within the limit
    UnknownHost,  // the host name is unknown
    Unreachable,  // the connection failed in another way
    LoginDenied,  // the server turned the anonymous login away
    NoSize,       // the server answered but named no size
    BadReply,     // what came back was not a usable ftp answer
    BadAddress,   // not an ftp address curl can use
    Failed,       // anything else
};

// "文件不存在", "连接被拒绝", "超时", ...
std::string FtpSizeFailureChinese(FtpSizeFailure failure);
// "file not found", "connection refused", "timed out", ...
std::string FtpSizeFailureEnglish(FtpSizeFailure failure);

struct FtpSize {
    std::optional<std::uint64_t> bytes;               // set when the server named the size
    FtpSizeFailure failure = FtpSizeFailure::Failed;  // why not, when bytes is empty
};

inline constexpr std::size_t kFtpSizeChecksAtOnce = 4;

struct FtpSizeLimits {
    std::chrono::milliseconds perAddress{10'000};  // the whole check of one address, connecting included
    std::size_t atOnce = kFtpSizeChecksAtOnce;     // taken as at least 1
};

// Called for each address as its check ends, from the thread CheckFtpSizes runs on; calls never overlap.
using FtpSizeReport = std::function<void(std::size_t index, const FtpSize& size)>;

// Asks every address for its size (an ftp SIZE request, no file data), limits.atOnce at a time, and reports
// each result as it comes, in whatever order the servers answer. Once stop is requested, checks under way are
// dropped with their connections, nothing more is reported, and it returns at once.
void CheckFtpSizes(const std::vector<std::string>& addresses, const FtpSizeReport& report, std::stop_token stop = {},
                   const FtpSizeLimits& limits = {});

// A size as people read it: "512 B", "23.5 MB", "1.4 GB" (powers of 1024).
std::string DescribeFileSize(std::uint64_t bytes);

}  // namespace quenlix
