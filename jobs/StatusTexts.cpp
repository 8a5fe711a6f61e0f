/*
 * Builds the status line and message texts by joining fixed Chinese wording around the figures and
 * reasons the jobs pass in; category names are framed in 【】 and counts come from std::to_string.
 */
#include "jobs/StatusTexts.h"

#include "startup/MakerInfo.h"

namespace quenlix::status_text {

std::string ListStarting(const std::string& category)
{
    return "正在获取【" + category + "】分类内容,请稍等......";
}

std::string ListDone(const std::string& category)
{
    return "【" + category + "】分类内容获取成功！";
}

std::string ListEmpty(const std::string& category)
{
    return "【" + category + "】分类内容为空";
}

std::string NoSuchCategory(const std::string& typed)
{
    // Names the typed text and kLatestFilms, the list shown in its place.
    return "没有「" + typed + "」这个分类，已显示【" + kLatestFilms + "】";
}

std::string ListFailed(const std::string& category, const std::string& reason)
{
    return "获取【" + category + "】分类内容失败：" + reason;
}

std::string SearchPageShown(const std::string& keyword, const std::string& page)
{
    return "【搜索：" + keyword + "】第 " + page + " 页";
}

std::string SearchFoundNothing(const std::string& keyword)
{
    return "【搜索：" + keyword + "】没有找到影片";
}

std::string ListPageEmpty(const std::string& category, const std::string& page)
{
    return "【" + category + "】第 " + page + " 页没有影片";
}

std::string SearchFailed(const std::string& reason)
{
    return "获取【搜索页】内容失败：" + reason;
}

std::string CopyFailed(const std::string& reason)
{
    return "分析下载地址失败：" + reason;
}

std::string CopyManyPartly(std::size_t copied, std::size_t failed)
{
    return "已复制 " + std::to_string(copied) + " 部影片的下载地址，" + std::to_string(failed) + " 部失败";
}

std::string SendDone(std::size_t sent, std::size_t skipped)
{
    // Without skipped addresses the text ends by naming aria2; otherwise it gives the skipped
    // count instead.
    if (skipped == 0) {
        return "已发送 " + std::to_string(sent) + " 个下载任务到 aria2";
    }
    return "已发送 " + std::to_string(sent) + " 个下载任务，" + std::to_string(skipped) + " 个已在下载任务中";
}

std::string SendPartly(std::size_t sent, std::size_t failedFilms, std::size_t skipped)
{
    std::string text = "已发送 " + std::to_string(sent) + " 个下载任务，";
    // The skipped clause appears only when it is nonzero: SendPartly(3, 1, 2) reads 已发送 3 个下载任务，2
    // 个已在下载任务中，1 部影片失败.
    if (skipped > 0) {
        text += std::to_string(skipped) + " 个已在下载任务中，";
    }
    return text + std::to_string(failedFilms) + " 部影片失败";
}

std::string SendRefused(std::size_t sent, std::size_t refused, const std::string& reason)
{
    // This text gives only the sent and refused counts; skipped addresses and failed films are
    // left out.
    return "已发送 " + std::to_string(sent) + " 个下载任务，" + std::to_string(refused) + " 个被 aria2 拒绝：" + reason;
}

std::string SendFailed(const std::string& reason)
{
    return "发送到 aria2 失败：" + reason;
}

std::string ProbeFailed(const std::string& address, const std::string& reason)
{
    return "无法连接 " + address + "：" + reason;
}

std::string VersionCheckFailed(const std::string& reason)
{
    // Tells the user that categories stay off, that F5 retries and that search still works.
    return "版本检查失败，分类浏览不可用：" + reason + "。按 F5 重试；搜索仍可使用";
}

std::string OutdatedMessage(const std::string& publishedVersion, const std::string& makerPageUrl)
{
    // The box's line breaks are "\n\r", not the usual CR LF.
    const std::string lineBreak = "\n\r";
    // Starts with a space and a break, puts a blank line between sections and ends with the maker
    // page address; the maker's contact details come from MakerInfo.
    return " " + lineBreak + "当前程序最新版本为：【" + publishedVersion + "】" + lineBreak + lineBreak +
           "您的程序已过期,请马上更新！" + lineBreak + lineBreak + "作者：" + kMakerName + "  " + "QQ:" + kMakerQq +
           lineBreak + lineBreak + "E-Mail: " + kMakerEmail + lineBreak + lineBreak + makerPageUrl;
}

}  // namespace quenlix::status_text
