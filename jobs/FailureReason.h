// The short Chinese text the status line gives for a failure a job met.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "aria2/Aria2Rpc.h"
#include "site/FailureKind.h"

namespace quenlix {

// Stands in for a text aria2 sent back (a GID, its version, an error message) that held the secret in some form.
inline constexpr const char* kAria2SecretHidden = "aria2 的回答中含有密钥，已隐藏";

// For example "连接超时", "服务器返回错误 404 Not Found" or "页面数据损坏". statusCode and statusText are the
// server's answer for FailureKind::Status (text from the site in it is already cleaned and cut to size), and
// statusText is Aria2Error::detail (or kAria2SecretHidden) for the aria2 kinds.
std::string FailureReason(FailureKind kind, int statusCode = 0, const std::string& statusText = {});

// The reason for a failure the job caught, or none when it is not one of ours: a fault in the program, which
// the job leaves to the job host to report.
std::optional<std::string> FailureReason(const std::exception& error);

// An aria2 failure without the "发送到 aria2 失败：" a send puts before one that is not aria2's refusal, such as
// "无法连接到 aria2（127.0.0.1:6800）" or "aria2 拒绝了请求：密钥不对".
std::string Aria2Reason(const Aria2Error& error);

// A text aria2 sent back as the window shows it.
std::string ShownAria2Reply(const Aria2Reply& reply);

// In a job's catch handler: the reason for error, which is being handled; a fault in the program is thrown on
// for the job host to report.
std::string ReasonOrRethrow(const std::exception& error);

}  // namespace quenlix
