// The short Chinese text the status line gives for a failure a job met.
#pragma once

#include <exception>
#include <string>

namespace quenlix {

// For example "连接超时", "服务器返回错误 404 Not Found" or "页面数据损坏". Text from the site in it is
// already cleaned and cut to size.
std::string FailureReason(const std::exception& error);

}  // namespace quenlix
