#include "demo/DetailPage.h"

#include "demo/PageMarkup.h"

namespace quenlix::demo {

std::vector<std::string> FtpLinksOf(const Film& film, const std::string& ftpRoot)
{
    static constexpr const char* kVariants[] = {"1080p", "720p", "480p"};
    static constexpr const char* kHosts[] = {"dl.quenlix.example:2121", "dl2.quenlix.example:2121",
                                             "mirror.quenlix.example"};
    const int count = 1 + film.id % 3;
    std::vector<std::string> links;
    for (int i = 0; i < count; ++i) {
        const std::string root = ftpRoot.empty() ? std::string("ftp://") + kHosts[i] : ftpRoot;
        links.push_back(root + "/" + std::to_string(film.id) + "/" + film.title + "." + kVariants[i] + ".mkv");
    }
    return links;
}

std::string RenderDetailPage(const Film& film, const std::string& ftpRoot)
{
    const std::vector<std::string> links = FtpLinksOf(film, ftpRoot);
    PageMarkup html(film.title + " - Quenlix演示片库");
    html.line("<div class=\"box\">")
        .line("<h1>" + EscapeHtml(film.title) + "</h1>")
        .line("<div id=\"content\">")
        .line("<p>◎片　　名　" + EscapeHtml(film.title) + "</p>")
        .line("<p>◎上映日期　" + film.date + "</p>")
        .line("<p>◎简　　介</p>")
        .line("<p>　　" + EscapeHtml(film.description) + "</p>")
        .line("<!-- 旧镜像已停用：FTP://old.quenlix.example/" + std::to_string(film.id) + "/ -->")
        .line("<p><b>【下载地址】</b></p>");
    for (const std::string& link : links) {
        const std::string escaped = EscapeHtml(link);
        html.line("<table border=\"0\" cellspacing=\"1\" cellpadding=\"6\" width=\"95%\">")
            .line("<tr><td bgcolor=\"#FDFDDF\"><a href=\"" + escaped + "\">" + escaped + "</a></td></tr>")
            .line("</table>");
    }
    html.line("<p>下载工具无法识别时，可手动复制：" + EscapeHtml(links.front()) + "</p>")
        .line("<script>var spareLink = 'ftp://spare.quenlix.example/" + std::to_string(film.id) + "/';</script>")
        .line("</div>")
        .line("</div>");
    return html.finish();
}

}  // namespace quenlix::demo
