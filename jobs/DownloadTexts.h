// The downloads window's and the notifications' words for a download.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "aria2/DownloadList.h"

namespace quenlix {

// aria2's exit code of a failed download as a short reason, such as "文件不存在".
std::string Aria2ErrorReason(int code);
// 等待, 下载中, 已暂停, 已完成, or "失败 · REASON".
std::string DownloadStateText(const DownloadRow& row);
// "1.5 MB", "830 KB", "12 B"; "" for an unknown size.
std::string SizeText(std::uint64_t bytes);
// "1.2 MB/s"; "" when nothing moves.
std::string SpeedText(std::uint64_t bytesPerSecond);
// "3 秒", "2 分 05 秒", "1 小时 02 分"; "" when unknown.
std::string RemainingText(std::optional<std::int64_t> seconds);

// The notification of a download that ended: its summary and body.
struct EndedNotice {
    std::string summary;
    std::string body;
};
EndedNotice EndedNoticeFor(const DownloadRow& row);

inline constexpr const char* kAria2Unreachable = "连接不到 aria2";

}  // namespace quenlix
