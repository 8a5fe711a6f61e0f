/*
 * Renders a film's detail page from its catalogue entry alone. Fields the catalogue lacks, such as
 * genre, people, rating, running time, region and language, are derived from the title and the
 * film number, so the same film always renders the same page. FtpLinksOf decides the download
 * addresses, which fill both the link tables and the plain copy below them. All markup goes
 * through PageMarkup, and catalogue text is passed through EscapeHtml.
 */
#include "demo/DetailPage.h"

#include "demo/PageMarkup.h"

namespace quenlix::demo {
namespace {

// The name between the title's book-title marks, or the whole title.
std::string BareTitle(const std::string& title)
{
    const std::size_t open = title.find("《");
    const std::size_t close = title.find("》");
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return title;
    }
    // The book-title mark takes three bytes in UTF-8, so the name starts three bytes after open: a
    // title ending "《X》" gives "X".
    return title.substr(open + 3, close - open - 3);
}

// The genre the title names ("2026年喜剧片《…》" gives "喜剧"), or "剧情".
std::string GenreOf(const std::string& title)
{
    const std::size_t year = title.find("年");
    const std::size_t film = title.find("片《");
    // year + 3 skips the three bytes of the year character; when "片《" follows it directly the
    // genre is empty, and when it comes earlier the default is used.
    if (year == std::string::npos || film == std::string::npos || film < year + 3) {
        return "剧情";
    }
    return title.substr(year + 3, film - year - 3);
}

// A made-up name, the same for the same film and seat.
std::string PersonOf(int id, int seat)
{
    static constexpr const char* kFamily[] = {"陈", "林", "黄", "周", "吴", "郑", "王", "梁"};
    static constexpr const char* kGiven[] = {"海明", "晓雯", "子豪", "雨桐", "志远", "嘉欣", "国栋", "静怡", "天宇"};
    // Unsigned arithmetic keeps the indices non-negative; for id 5 and seat 1, n = 48, which picks
    // kFamily[0] and kGiven[6].
    const auto n = static_cast<unsigned>(id) * 7u + static_cast<unsigned>(seat) * 13u;
    return std::string(kFamily[n % 8]) + kGiven[(n / 8) % 9];
}

}  // namespace

std::vector<std::string> FtpLinksOf(const Film& film, const std::string& ftpRoot)
{
    static constexpr const char* kVariants[] = {"1080p", "720p", "480p"};
    static constexpr const char* kHosts[] = {"dl.quenlix.example:2121", "dl2.quenlix.example:2121",
                                             "mirror.quenlix.example"};
    // From one to three addresses for a non-negative id: id 7 gives two, 1080p and 720p, so
    // links.front() below always exists.
    const int count = 1 + film.id % 3;
    std::vector<std::string> links;
    for (int i = 0; i < count; ++i) {
        // Without ftpRoot each variant gets its own host at the same index; with ftpRoot all
        // variants share that root.
        const std::string root = ftpRoot.empty() ? std::string("ftp://") + kHosts[i] : ftpRoot;
        links.push_back(root + "/" + std::to_string(film.id) + "/" + film.title + "." + kVariants[i] + ".mkv");
    }
    return links;
}

std::string RenderDetailPage(const Film& film, const std::string& ftpRoot)
{
    const std::vector<std::string> links = FtpLinksOf(film, ftpRoot);
    PageMarkup html(film.title + " - Quenlix演示片库");
    // For id 123: rating 8.3/10 from 223 users, 108 minutes, the second region string (odd id) and
    // the first language string (id divisible by 3).
    html.line("<div class=\"box\">")
        .line("<h1>" + EscapeHtml(film.title) + "</h1>")
        .line("<div id=\"content\">")
        .line("<p><img src=\"/poster/" + std::to_string(film.id) + ".jpg\" alt=\"\" /></p>")
        .line("<p>◎译　　名　Demo Film No. " + std::to_string(film.id) + "<br />")
        .line("◎片　　名　" + EscapeHtml(BareTitle(film.title)) + "<br />")
        .line("◎年　　代　" + film.date.substr(0, 4) + "<br />")
        .line(std::string("◎产　　地　") + (film.id % 2 == 0 ? "中国香港" : "中国大陆") + "<br />")
        .line("◎类　　别　" + EscapeHtml(GenreOf(film.title)) + "<br />")
        .line(std::string("◎语　　言　") + (film.id % 3 == 0 ? "粤语" : "国语") + "<br />")
        .line("◎字　　幕　中英双字<br />")
        .line("◎上映日期　" + film.date + "(中国大陆)<br />")
        .line("◎豆瓣评分　" + std::to_string(5 + film.id % 5) + "." + std::to_string(film.id % 10) + "/10 from " +
              std::to_string(100 + film.id % 900) + " users<br />")
        .line("◎片　　长　" + std::to_string(85 + film.id % 50) + "分钟<br />")
        .line("◎导　　演　" + PersonOf(film.id, 0) + "<br />")
        .line("◎主　　演　" + PersonOf(film.id, 1) + "<br />")
        .line("　　　　　　" + PersonOf(film.id, 2) + "<br />")
        .line("　　　　　　" + PersonOf(film.id, 3) + "<br />")
        .line("<br />")
        .line("◎简　　介<br />")
        .line("<br />")
        .line("　　" + EscapeHtml(film.description) + "</p>")
        .line("<!-- 旧镜像已停用：FTP://old.quenlix.example/" + std::to_string(film.id) + "/ -->")
        .line("<p><b>【下载地址】</b></p>");
    for (const std::string& link : links) {
        // The same escaped text serves as both the href and the visible link text.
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
