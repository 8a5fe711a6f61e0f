/*
 * Turns a download row's state, size, speed, remaining time and end into the short Chinese texts
 * that the downloads window and the notifications show.
 */
#include "jobs/DownloadTexts.h"

#include <cstdio>

namespace quenlix {

std::string Aria2ErrorReason(int code)
{
    switch (code) {
    case 2:
        return "超时";
    case 3:
        return "文件不存在";
    case 4:
        return "多个文件不存在";
    case 5:
        return "速度过慢";
    case 6:
        return "网络错误";
    case 8:
        return "服务器不支持续传";
    case 9:
        return "磁盘空间不足";
    case 10:
    case 11:
    case 12:
        return "同一文件正在下载";
    case 13:
        return "文件已存在";
    case 14:
    case 15:
    case 16:
    case 17:
        return "无法写入文件";
    case 18:
        return "无法创建文件夹";
    case 19:
        return "找不到服务器";
    case 24:
        return "认证失败";
    default:
        // Code 0 gives the bare text, and an unlisted code keeps its number, so 7 gives
        // "下载失败（aria2 错误 7）".
        return code == 0 ? "下载失败" : "下载失败（aria2 错误 " + std::to_string(code) + "）";
    }
}

std::string DownloadStateText(const DownloadRow& row)
{
    switch (row.state) {
    case DownloadState::Waiting:
        return "等待";
    case DownloadState::Active:
        return "下载中";
    case DownloadState::Paused:
        return "已暂停";
    case DownloadState::Complete:
        return "已完成";
    case DownloadState::Failed:
        return "失败 · " + Aria2ErrorReason(row.errorCode);
    case DownloadState::Removed:
        return "已删除";
    }
    // Reached only for a state value outside the named ones.
    return {};
}

std::string SizeText(std::uint64_t bytes)
{
    if (bytes == 0) {
        return {};
    }
    const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Divides by 1024 until the value is below 1024 or the unit is TB, the last one; 1536 bytes
    // give 1.5 KB.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // Plain bytes and values of 100 or more drop the decimal, so 157286400 bytes give "150 MB" and
    // 12 bytes give "12 B".
    std::snprintf(text, sizeof text, unit == 0 || value >= 100 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

std::string SpeedText(std::uint64_t bytesPerSecond)
{
    return bytesPerSecond == 0 ? std::string() : SizeText(bytesPerSecond) + "/s";
}

std::string RemainingText(std::optional<std::int64_t> seconds)
{
    // No value, or a negative one, gives an empty text.
    if (!seconds || *seconds < 0) {
        return {};
    }
    const std::int64_t s = *seconds;
    char text[48];
    if (s < 60) {
        std::snprintf(text, sizeof text, "%lld 秒", static_cast<long long>(s));
    } else if (s < 3600) {
        std::snprintf(text, sizeof text, "%lld 分 %02lld 秒", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    } else {
        // Past an hour the seconds are dropped: 3725 seconds give 3725 / 3600 = 1 hour and 125 /
        // 60 = 2 minutes, "1 小时 02 分".
        std::snprintf(text, sizeof text, "%lld 小时 %02lld 分", static_cast<long long>(s / 3600),
                      static_cast<long long>(s % 3600 / 60));
    }
    return text;
}

EndedNotice EndedNoticeFor(const DownloadRow& row)
{
    if (row.state == DownloadState::Complete) {
        return {"下载完成：" + row.fileName, row.film};
    }
    // Every state other than Complete, not only Failed, gets the failure wording with aria2's
    // reason.
    return {"下载失败：" + row.fileName + " — " + Aria2ErrorReason(row.errorCode), row.film};
}

}  // namespace quenlix
