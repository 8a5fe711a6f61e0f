/*
 * Renders the site's small fixed pages, each through PageMarkup so they share its head and CR LF
 * line ends. Only the version announcement and the update page take an argument, and that version
 * is HTML-escaped before it is written.
 */
#include "demo/PlainPages.h"

#include "demo/Catalogue.h"
#include "demo/PageMarkup.h"

namespace quenlix::demo {

std::string RenderIndexPage()
{
    PageMarkup html("Quenlix演示片库");
    html.line("<h1>Quenlix演示片库</h1>").line("<p>这是随 Quenlix 一同发布的演示站点，片目均为虚构。</p>").line("<ul>");
    for (const FilmList& list : FilmLists()) {
        // Each category links to its first list page, which is listPrefix followed by "1.html".
        html.line("<li><a href=\"" + std::string(list.listPrefix) + "1.html\">" + std::string(list.name) + "</a></li>");
    }
    // The form sends kwtype 0 to the search path, the same value the search pager writes;
    // accept-charset asks the browser to send the keyword in gb2312.
    html.line("</ul>")
        .line("<form action=\"/plus/search.php\" method=\"get\" accept-charset=\"gb2312\">")
        .line("<input type=\"hidden\" name=\"kwtype\" value=\"0\" />")
        .line("<input type=\"text\" name=\"keyword\" /> <input type=\"submit\" value=\"搜索\" />")
        .line("</form>");
    return html.finish();
}

std::string RenderVersionPage(std::string_view version)
{
    PageMarkup html("Quenlix 版本公告");
    html.line("<p>当前发布版本：</p>").line("<p>Quenlix|" + EscapeHtml(version) + "|</p>");
    return html.finish();
}

std::string RenderUpdatePage(std::string_view version)
{
    PageMarkup html("Quenlix 更新");
    html.line("<h1>Quenlix " + EscapeHtml(version) + "</h1>")
        .line("<p>最新版本为 " + EscapeHtml(version) + "，请从项目的发布页获取并重新安装。</p>");
    return html.finish();
}

std::string RenderMakerPage()
{
    PageMarkup html("Quenlix 作者主页");
    html.line("<h1>Quenlix 作者主页</h1>")
        .line("<p>Quenlix 是一个桌面电影下载助手：按分类浏览片库、搜索片名、复制下载地址。</p>");
    return html.finish();
}

std::string RenderNotFoundPage()
{
    PageMarkup html("404 - 页面不存在");
    html.line("<h1>404</h1>").line("<p>您访问的页面不存在。</p>");
    return html.finish();
}

}  // namespace quenlix::demo
