// What the jobs write into the status line. Reasons are the short Chinese texts of FailureReason.
#pragma once

#include <cstddef>
#include <string>

namespace quenlix::status_text {

std::string ListStarting(const std::string& category);
std::string ListDone(const std::string& category);
std::string ListEmpty(const std::string& category);
// A typed category text that names no category: the latest films are shown in its place.
inline constexpr const char* kLatestFilms = "最新电影";
std::string NoSuchCategory(const std::string& typed);
std::string ListFailed(const std::string& category, const std::string& reason);

inline constexpr const char* kSearchStarting = "正在获取【搜索页】内容,请稍等......";
inline constexpr const char* kSearchEmpty = "【搜索页】内容为空";
// A search's page shown: 【搜索：KEYWORD】第 N 页; one that holds no film says so instead.
std::string SearchPageShown(const std::string& keyword, const std::string& page);
std::string SearchFoundNothing(const std::string& keyword);
// A category page that holds no film.
std::string ListPageEmpty(const std::string& category, const std::string& page);
std::string SearchFailed(const std::string& reason);

inline constexpr const char* kCopyStarting = "开始分析下载地址......";
inline constexpr const char* kCopyDone = "下载地址复制成功!";
inline constexpr const char* kCopyNoRowSelected = "请先选择一部影片";
inline constexpr const char* kCopyNoDetailPage = "该影片没有下载地址页";
inline constexpr const char* kCopyNoAddressFound = "未找到下载地址";
std::string CopyFailed(const std::string& reason);
std::string CopyManyPartly(std::size_t copied, std::size_t failed);

// skipped: addresses aria2 already had, not sent again.
std::string SendDone(std::size_t sent, std::size_t skipped = 0);
std::string SendPartly(std::size_t sent, std::size_t failedFilms, std::size_t skipped = 0);
// Some addresses aria2 took and some it refused, with its reason for the first refused.
std::string SendRefused(std::size_t sent, std::size_t refused, const std::string& reason);
std::string SendFailed(const std::string& reason);

inline constexpr const char* kNoAnnouncement = "版本公告页上没有版本公告";

// The message box when the announcement names another version; its line breaks are LF followed by CR.
inline constexpr const char* kOutdatedCaption = "版本过期";
std::string OutdatedMessage(const std::string& publishedVersion, const std::string& makerPageUrl);

// Esc stopped the running job.
inline constexpr const char* kCancelled = "已取消";
// A job ended by a fault in the program; standard error names the job.
inline constexpr const char* kInternalError = "内部错误";
// The system would not give a new job a thread of its own.
inline constexpr const char* kJobNotStarted = "系统资源不足，无法开始任务";
// Why the start-up probe made no connection, for the offline notice; outcome is a ProbeOutcome's reason.
std::string ProbeFailed(const std::string& address, const std::string& reason);
inline constexpr const char* kRetrying = "正在重试……";
std::string VersionCheckFailed(const std::string& reason);
// A category pick or page turn while the category lists are locked.
// Both say what still works, since the locked controls are disabled and tell nothing by themselves.
inline constexpr const char* kCategoriesLocked = "分类浏览不可用：版本检查未通过，按 F5 重试；搜索仍可使用";
inline constexpr const char* kVersionChecking = "正在检查版本，请稍候；搜索仍可使用";

}  // namespace quenlix::status_text
