/*
 * Maps each FailureKind to a short Chinese status text and turns a caught exception into one.
 * FailureKindOf picks the kind; a FetchError then supplies its HTTP status code and text. An
 * Aria2Error supplies its detail, or the hidden-secret notice when its detail held the secret.
 * Aria2Reason cuts the send prefix off for texts shown without it, and ReasonOrRethrow lets a
 * catch handler either get a reason or pass the exception on.
 */
#include "jobs/FailureReason.h"

#include <string_view>

#include "aria2/Aria2Rpc.h"
#include "site/Errors.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

namespace {

constexpr std::string_view kSendFailed = "发送到 aria2 失败：";

// Send failures carry the kSendFailed prefix; refusals, a missing aria2c and repeated crashes are
// worded without it, so Aria2Reason leaves those texts whole.
std::string Aria2ChineseReason(FailureKind kind, const std::string& detail)
{
    switch (kind) {
    case FailureKind::Aria2BadAddress:
        return std::string(kSendFailed) + "aria2 地址不是 http 地址";
    case FailureKind::Aria2Connect:
        return std::string(kSendFailed) + "无法连接到 aria2（" + detail + "）";
    case FailureKind::Aria2Timeout:
        return std::string(kSendFailed) + "aria2 没有及时回应（" + detail + "）";
    case FailureKind::Aria2NoAnswer:
        return std::string(kSendFailed) + "aria2 关闭了连接，没有回答（" + detail + "）";
    case FailureKind::Aria2HttpStatus:
        return std::string(kSendFailed) + "aria2 回应了 HTTP " + detail;
    case FailureKind::Aria2TooLarge:
        return std::string(kSendFailed) + "aria2 的回应过大";
    case FailureKind::Aria2NotJsonRpc:
        return std::string(kSendFailed) + "aria2 的回应无法识别";
    case FailureKind::Aria2Unauthorized:
        return "aria2 拒绝了请求：密钥不对";
    case FailureKind::Aria2Refused:
        return "aria2 拒绝了请求：" + detail;
    case FailureKind::Aria2NotInstalled:
        return "找不到 aria2c：请安装 aria2 软件包（sudo apt install aria2）";
    case FailureKind::Aria2GaveUp:
        return "aria2 多次意外退出，已不再重启（最后退出状态 " + detail + "）";
    // FailureReason sends only the eleven aria2 kinds here and each has a case, so the bare prefix
    // below is never reached from it.
    default:
        break;  // not an aria2 kind
    }
    return std::string(kSendFailed);
}

}  // namespace

// Built with -Werror=switch: a kind without a reason does not compile.
std::string FailureReason(FailureKind kind, int statusCode, const std::string& statusText)
{
    switch (kind) {
    case FailureKind::BadAddress:
        return "网址无效";
    case FailureKind::Resolve:
        return "找不到服务器";
    case FailureKind::Connect:
        return "无法连接到服务器";
    case FailureKind::ConnectTimeout:
        return "连接超时";
    case FailureKind::Idle:
        return "服务器长时间无响应";
    case FailureKind::Deadline:
        return "下载超过总时限";
    case FailureKind::Status: {
        // For example 404 with "Not Found" gives "服务器返回错误 404 Not Found"; an empty text adds no
        // trailing space.
        std::string reason = "服务器返回错误 " + std::to_string(statusCode);
        if (!statusText.empty()) {
            reason += " " + statusText;
        }
        return reason;
    }
    case FailureKind::BodyTooLarge:
    case FailureKind::InflatedTooLarge:
        return "页面过大";
    case FailureKind::HeaderTooLarge:
        return "响应头过大";
    case FailureKind::ConnectionLost:
        return "连接中断";
    case FailureKind::BadResponse:
        return "服务器响应无效";
    case FailureKind::HttpClient:
        return "下载失败";
    case FailureKind::Damaged:
        return "页面数据损坏";
    case FailureKind::TooCostly:
    case FailureKind::NotANumber:
    case FailureKind::PatternFailed:
        return "页面无法解析";
    case FailureKind::NoAnnouncement:
        return status_text::kNoAnnouncement;
    case FailureKind::Aria2BadAddress:
    case FailureKind::Aria2Connect:
    case FailureKind::Aria2Timeout:
    case FailureKind::Aria2NoAnswer:
    case FailureKind::Aria2HttpStatus:
    case FailureKind::Aria2TooLarge:
    case FailureKind::Aria2NotJsonRpc:
    case FailureKind::Aria2Unauthorized:
    case FailureKind::Aria2Refused:
    case FailureKind::Aria2NotInstalled:
    case FailureKind::Aria2GaveUp:
        // Here statusText carries the aria2 detail rather than a site's status text.
        return Aria2ChineseReason(kind, statusText);
    case FailureKind::OutOfMemory:
        return "内存不足";
    case FailureKind::Cancelled:
        return status_text::kCancelled;
    }
    return "下载失败";  // not a named kind: only a corrupted value gets here
}

std::optional<std::string> FailureReason(const std::exception& error)
{
    const std::optional<FailureKind> kind = FailureKindOf(error);
    if (!kind) {
        return std::nullopt;
    }
    // FetchError is tried first; a kind from any exception type other than FetchError or
    // Aria2Error gets status code 0 and an empty text.
    if (const auto* fetch = dynamic_cast<const FetchError*>(&error)) {
        return FailureReason(*kind, fetch->statusCode(), fetch->statusText());
    }
    if (const auto* aria2 = dynamic_cast<const Aria2Error*>(&error)) {
        return FailureReason(*kind, 0, aria2->secretHidden() ? std::string(kAria2SecretHidden) : aria2->detail());
    }
    return FailureReason(*kind);
}

std::string Aria2Reason(const Aria2Error& error)
{
    // The optional is dereferenced without a check, which holds only when FailureKindOf gives a
    // kind for every Aria2Error.
    const std::string text = *FailureReason(error);
    // Only the exact prefix is cut: an Aria2Connect text becomes "无法连接到 aria2（...）", while an
    // Aria2Refused text, which never had the prefix, passes unchanged.
    return text.starts_with(kSendFailed) ? text.substr(kSendFailed.size()) : text;
}

std::string ShownAria2Reply(const Aria2Reply& reply)
{
    return reply.secretHidden ? kAria2SecretHidden : reply.text;
}

std::string ReasonOrRethrow(const std::exception& error)
{
    std::optional<std::string> reason = FailureReason(error);
    if (!reason) {
        // A bare throw rethrows the exception being handled, so this works only inside a catch
        // handler; with no active exception the program terminates.
        throw;
    }
    return std::move(*reason);
}

}  // namespace quenlix
