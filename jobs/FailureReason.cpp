#include "jobs/FailureReason.h"

#include <new>

#include "site/Errors.h"

namespace quenlix {

namespace {

std::string FetchFailureReason(const FetchError& error)
{
    switch (error.kind()) {
    case FetchFailure::BadAddress:
        return "网址无效";
    case FetchFailure::Resolve:
        return "找不到服务器";
    case FetchFailure::Connect:
        return "无法连接到服务器";
    case FetchFailure::ConnectTimeout:
        return "连接超时";
    case FetchFailure::Idle:
        return "服务器长时间无响应";
    case FetchFailure::Deadline:
        return "下载超过总时限";
    case FetchFailure::Status: {
        std::string reason = "服务器返回错误 " + std::to_string(error.statusCode());
        if (!error.statusText().empty()) {
            reason += " " + error.statusText();
        }
        return reason;
    }
    case FetchFailure::BodyTooLarge:
        return "页面过大";
    case FetchFailure::HeaderTooLarge:
        return "响应头过大";
    case FetchFailure::ConnectionLost:
        return "连接中断";
    case FetchFailure::BadResponse:
        return "服务器响应无效";
    case FetchFailure::Client:
        break;
    }
    return "下载失败";
}

}  // namespace

std::string FailureReason(const std::exception& error)
{
    if (const auto* fetch = dynamic_cast<const FetchError*>(&error)) {
        return FetchFailureReason(*fetch);
    }
    if (dynamic_cast<const InflatedTooLarge*>(&error) != nullptr) {
        return "页面过大";
    }
    if (dynamic_cast<const DecompressionError*>(&error) != nullptr) {
        return "页面数据损坏";
    }
    if (dynamic_cast<const Cancelled*>(&error) != nullptr) {
        return "已取消";
    }
    if (dynamic_cast<const SiteError*>(&error) != nullptr) {
        return "页面无法解析";  // a number out of range, or a page too costly to read
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "内存不足";
    }
    return "未知错误";
}

}  // namespace quenlix
