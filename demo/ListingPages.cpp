#include "demo/ListingPages.h"

#include <functional>

#include "demo/FindText.h"
#include "demo/PageMarkup.h"

namespace quenlix::demo {

namespace {

// The pager under a listing: its "共N页" is what the client reads as the page count. With ends, it also has
// 首页 and 上一页 before the numbers and 下一页 and 末页 after them, each an anchor where it leads elsewhere.
std::string Pager(int page, int pageCount, std::size_t total, const std::function<std::string(int)>& hrefOf,
                  bool ends = false)
{
    std::string pager =
        "<div class=\"pager\">共" + std::to_string(pageCount) + "页/" + std::to_string(total) + "条记录 ";
    const auto item = [&](int n, const std::string& text) {
        pager += n == page ? "<b>" + text + "</b> " : "<a href=\"" + hrefOf(n) + "\">" + text + "</a> ";
    };
    if (ends && page > 1) {
        item(1, "首页");
        item(page - 1, "上一页");
    }
    for (int n = 1; n <= pageCount; ++n) {
        item(n, std::to_string(n));
    }
    if (ends && page < pageCount) {
        item(page + 1, "下一页");
        item(pageCount, "末页");
    }
    return pager + "</div>";
}

// The title with every occurrence of the keyword wrapped in the red font tag the search markup uses.
std::string MarkKeyword(std::string_view title, std::string_view keyword)
{
    std::string marked;
    std::size_t done = 0;
    for (std::size_t at = FindIgnoringAsciiCase(title, keyword, 0); at != std::string_view::npos;
         at = FindIgnoringAsciiCase(title, keyword, done)) {
        marked += EscapeHtml(title.substr(done, at - done));
        marked += "<font color='red'>" + EscapeHtml(title.substr(at, keyword.size())) + "</font>";
        done = at + keyword.size();
    }
    return marked + EscapeHtml(title.substr(done));
}

// The keyword as the pager's addresses carry it: Chinese written out (the page's code page makes it GBK on the
// wire), ASCII other than letters and digits percent-encoded so that it stays inside its parameter.
std::string PagerKeyword(std::string_view keyword)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string written;
    for (const char c : keyword) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (plain) {
            written += c;
        } else {
            written += '%';
            written += kHex[byte >> 4];
            written += kHex[byte & 0x0F];
        }
    }
    return written;
}

}  // namespace

int PageCountFor(std::size_t films)
{
    return static_cast<int>((films + kFilmsPerPage - 1) / kFilmsPerPage);
}

std::string RenderListPage(const FilmList& list, std::span<const Film* const> films, int page, int pageCount,
                           std::size_t total, bool quirks)
{
    // The category anchor stands outside the client's film block, whose start is the detail page path.
    const std::string categoryAnchor = quirks ? "<a href=\"" + std::string(list.detailDir) +
                                                    "index.html\" class=\"ulink\">[" + EscapeHtml(list.name) +
                                                    "]</a>&nbsp;"
                                              : std::string();
    PageMarkup html(std::string(list.name) + " - 第" + std::to_string(page) + "页 - Quenlix演示片库");
    html.line("<div class=\"box\">").line("<h2>" + EscapeHtml(list.name) + "</h2>").line("<div class=\"films\">");
    for (const Film* film : films) {
        const std::string anchor =
            categoryAnchor + "<a href=\"" + DetailPath(*film) + "\" class=\"ulink\">" + EscapeHtml(film->title);
        html.line("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" class=\"film\">")
            .line("<tr>")
            .line("<td width=\"4%\" align=\"center\"><img src=\"/img/dot.gif\" alt=\"\" /></td>");
        if (quirks && film->titleBreak) {
            // The closing tag on a line of its own, as some of the real site's titles have it.
            html.line("<td>" + anchor).line("</a></td>");
        } else {
            html.line("<td>" + anchor + "</a></td>");
        }
        html.line("</tr>");
        if (!(quirks && film->noDate)) {
            html.line("<tr>")
                .line("<td></td>")
                .line("<td><font color=\"#7A7A7A\">更新：" + film->date + "</font></td>")
                .line("</tr>");
        }
        html.line("<tr>")
            .line("<td colspan=\"2\" style=\"padding-left:3px\">" + EscapeHtml(film->description) + "</td>")
            .line("</tr>")
            .line("</table>");
    }
    html.line("</div>");
    const std::string listFile(list.listPrefix.substr(list.listPrefix.rfind('/') + 1));
    const std::string pager =
        Pager(page, pageCount, total, [&](int n) { return listFile + std::to_string(n) + ".html"; });
    html.line(pager).line("</div>");
    return html.finish();
}

std::string RenderSearchPage(std::string_view keyword, std::span<const Film* const> films, int page, int pageCount,
                             std::size_t total)
{
    PageMarkup html("搜索结果 - Quenlix演示片库");
    html.line("<div class=\"box\">")
        .line("<h2>搜索“" + EscapeHtml(keyword) + "”的结果</h2>")
        .line("<div class=\"films\">");
    for (const Film* film : films) {
        html.line("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" class=\"found\">")
            .line("<tr><td><b><a href='" + DetailPath(*film) + "'>" + MarkKeyword(film->title, keyword) +
                  "</a></b></td></tr>")
            .line("<tr><td>◎" + EscapeHtml(film->description) + "<font color='#7A7A7A'>" + film->date +
                  "</font> </td></tr>")
            .line("</table>");
    }
    if (films.empty()) {
        html.line("<p>没有找到相关的影片。</p>");
    }
    html.line("</div>");
    if (pageCount > 0) {
        // Parameters on both sides of the page number, as the site writes them; the client must not guess.
        const std::string before =
            "/plus/search.php?keyword=" + EscapeHtml(PagerKeyword(keyword)) +
            "&amp;searchtype=titlekeyword&amp;kwtype=0&amp;pagesize=" + std::to_string(kFilmsPerPage) + "&amp;PageNo=";
        const std::string after = "&amp;TotalResult=" + std::to_string(total);
        html.line(Pager(
            page, pageCount, total, [&](int n) { return before + std::to_string(n) + after; }, true));
    }
    html.line("</div>");
    return html.finish();
}

}  // namespace quenlix::demo
