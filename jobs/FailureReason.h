// The short Chinese text the status line gives for a failure a job met.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "site/FailureKind.h"

namespace quenlix {

// For example "连接超时", "服务器返回错误 404 Not Found" or "页面数据损坏". statusCode and statusText are the
// server's answer for FailureKind::Status (text from the site in it is already cleaned and cut to size), and
// statusText is Aria2Error::detail for the aria2 kinds.
std::string FailureReason(FailureKind kind, int statusCode = 0, const std::string& statusText = {});

// The reason for a failure the job caught, or none when it is not one of ours: a fault in the program, which
// the job leaves to the job host to report.
std::optional<std::string> FailureReason(const std::exception& error);

// In a job's catch handler: the reason for error, which is being handled; a fault in the program is thrown on
// for the job host to report.
std::string ReasonOrRethrow(const std::exception& error);

}  // namespace quenlix
