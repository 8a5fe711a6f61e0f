// Pages in the film site's markup, served in code page 936 by the loopback fixture server, and job settings
// that point every address at that server. Shared by the window tests and the job tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "site/CodePage.h"
#include "tests/support/FixtureServer.h"
#include "jobs/JobSettings.h"

namespace quenlix::test {

struct Film {
    std::string title;
    std::string date;
    std::string intro;
    int file = 1;                                      // detail page file number
    std::string folder = "/html/gndy/dyzz/20240101/";  // detail page folder
};

inline std::string DetailPath(const Film& film)
{
    return film.folder + std::to_string(film.file) + ".html";
}

// A category list page: one block per film, then the page count. Without a count a test can append its own
// text in its place.
inline std::string CategoryPage(const std::vector<Film>& films, std::optional<int> pageCount)
{
    std::string html = "<html><head><meta charset=\"gb2312\"></head><body><div class=\"co_content8\">\n";
    for (const Film& film : films) {
        html += "<table width=\"100%\" class=\"tbspan\">\n<tr><td height=\"26\"><b><a href=\"" + DetailPath(film) +
                "\" class=\"ulink\">" + film.title + "</a></b></td></tr>\n<tr><td>日期：" + film.date +
                " 点击：12</td></tr>\n<tr><td colspan=\"2\" style=\"padding-left:3px\">" + film.intro +
                "</td></tr>\n</table>\n";
    }
    if (pageCount) {
        html += "<div class=\"x\">共" + std::to_string(*pageCount) + "页 首页 下一页</div>";
    }
    return html + "</div></body></html>\n";
}

// A search result page: a block runs from the detail link to "</font> ", so the space after it matters.
inline std::string SearchPage(const std::vector<Film>& films, std::optional<int> pageCount)
{
    std::string html = "<html><body>\n";
    for (const Film& film : films) {
        html += "<li><a href='" + DetailPath(film) + "'>" + film.title + "</a><br/>\n";
        html += "◎" + film.intro + "<font color='#8F8C89'>" + film.date + "</font> </li>\n";
    }
    if (pageCount) {
        html += "<div>共" + std::to_string(*pageCount) + "页</div>";
    }
    return html + "</body></html>\n";
}

// A detail page that links each address.
inline std::string DetailPage(const std::vector<std::string>& ftpAddresses)
{
    std::string html = "<html><body><div id=\"Zoom\">\n";
    for (const std::string& address : ftpAddresses) {
        html += "<td><a href=\"" + address + "\">" + address + "</a></td>\n";
    }
    return html + "</div></body></html>\n";
}

// The site sends its pages in code page 936.
inline ScriptedResponse SitePage(const std::string& utf8Html)
{
    return ScriptedResponse::Ok(Utf8ToCp936(utf8Html), "text/html");
}

// The announcement page that publishes the approved version; it declares its charset, so UTF-8 text will do.
inline ScriptedResponse VersionPage(const std::string& version)
{
    return ScriptedResponse::Ok("<html><body>最新版本 Quenlix|" + version + "|</body></html>",
                                "text/html; charset=utf-8");
}

// Every address on the server. The bounds are short so a test against a silent server ends soon; the
// loopback server itself always answers well within them.
inline JobSettings SettingsFor(const FixtureServer& server)
{
    JobSettings settings = JobSettings::AtRoot(server.root());
    settings.limits.connectTimeout = std::chrono::milliseconds(2000);
    settings.probeTimeout = std::chrono::milliseconds(2000);
    return settings;
}

}  // namespace quenlix::test
