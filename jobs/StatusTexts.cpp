#include "jobs/StatusTexts.h"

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

std::string SendDone(std::size_t sent)
{
    return "已发送 " + std::to_string(sent) + " 个下载任务到 aria2";
}

std::string SendPartly(std::size_t sent, std::size_t failedFilms)
{
    return "已发送 " + std::to_string(sent) + " 个下载任务，" + std::to_string(failedFilms) + " 部影片失败";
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
    return "版本检查失败，分类浏览不可用：" + reason + "。按 F5 重试；搜索仍可使用";
}

}  // namespace quenlix::status_text
