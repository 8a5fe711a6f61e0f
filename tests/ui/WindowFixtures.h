// Pages in the film site's markup, served in code page 936 by the loopback fixture server, and the window
// settings that point every address at that server.
#pragma once

#include <QLabel>
#include <QString>
#include <QTest>

#include <string>
#include <vector>

#include "site/CodePage.h"
#include "tests/support/FixtureServer.h"
#include "ui/Unit1.h"
#include "ui/jobs/JobSettings.h"

namespace quenlix::test {

struct Film {
    std::string path;  // detail page path, e.g. "/html/game/pc/20240101/1.html"
    std::string title;
    std::string date;
    std::string intro;
};

inline std::string CategoryPageHtml(int pageCount, const std::vector<Film>& films)
{
    std::string html = "<html><head><meta charset=\"gb2312\"></head><body>\n";
    for (const Film& film : films) {
        html += "<table width=\"100%\" class=\"tbspan\">\n<tr><td height=\"26\"><b><a href=\"" + film.path +
                "\" class=\"ulink\">" + film.title + "</a></b></td></tr>\n<tr><td>日期：" + film.date +
                " 点击：12</td></tr>\n<tr><td colspan=\"2\" style=\"padding-left:3px\">" + film.intro +
                "</td></tr>\n</table>\n";
    }
    html += "<div class=\"x\">共" + std::to_string(pageCount) + "页 首页 下一页</div></body></html>\n";
    return html;
}

inline std::string SearchPageHtml(int pageCount, const std::vector<Film>& films)
{
    std::string html = "<html><body>\n";
    for (const Film& film : films) {
        html += "<table><tr><td><a href='" + film.path + "'>" + film.title + "</a></td></tr>\n<tr><td>" +
                film.date + "</td></tr>\n<tr><td>◎" + film.intro +
                "<font color='#8F8C89'>点击：3</font> </td></tr></table>\n";
    }
    html += "<p>共" + std::to_string(pageCount) + "页</p></body></html>\n";
    return html;
}

inline std::string DetailPageHtml(const std::vector<std::string>& ftpAddresses)
{
    std::string html = "<html><body><div id=\"Zoom\">\n";
    for (const std::string& address : ftpAddresses) {
        html += "<td><a href=\"" + address + "\">" + address + "</a></td>\n";
    }
    return html + "</div></body></html>\n";
}

// A page of the site: code page 936 bytes.
inline ScriptedResponse SitePage(const std::string& utf8Html)
{
    return ScriptedResponse::Ok(Utf8ToCp936(utf8Html), "text/html");
}

inline ScriptedResponse VersionPage(const std::string& version)
{
    return ScriptedResponse::Ok("<html><body>最新版本 Quenlix|" + version + "|</body></html>",
                                "text/html; charset=utf-8");
}

inline JobSettings SettingsFor(const FixtureServer& server)
{
    JobSettings settings;
    settings.siteRoot = server.root();
    settings.probeUrl = server.url("/");
    settings.versionPageUrl = server.url("/version.html");
    settings.updatePageUrl = server.url("/update.html");
    settings.makerPageUrl = server.url("/maker.html");
    settings.limits.connectTimeout = std::chrono::milliseconds(2000);
    settings.probeTimeout = std::chrono::milliseconds(2000);
    return settings;
}

// Nothing listens on port 1 of the loopback address: the probe finds no network at once.
inline JobSettings OfflineSettings()
{
    JobSettings settings;
    settings.siteRoot = "http://127.0.0.1:1";
    settings.probeUrl = "http://127.0.0.1:1/";
    settings.versionPageUrl = "http://127.0.0.1:1/version.html";
    settings.updatePageUrl = "http://127.0.0.1:1/update.html";
    settings.makerPageUrl = "http://127.0.0.1:1/maker.html";
    settings.probeTimeout = std::chrono::milliseconds(1000);
    return settings;
}

// Targets ("/path?query") of the requests the server received, in order.
inline std::vector<std::string> RequestTargets(const FixtureServer& server)
{
    std::vector<std::string> targets;
    for (const std::string& request : server.requests()) {
        const auto first = request.find(' ');
        const auto second = request.find(' ', first + 1);
        targets.push_back(request.substr(first + 1, second - first - 1));
    }
    return targets;
}

inline int CountRequests(const FixtureServer& server, const std::string& target)
{
    int count = 0;
    for (const std::string& seen : RequestTargets(server)) {
        count += seen == target ? 1 : 0;
    }
    return count;
}

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

inline bool WaitForStatus(const TForm1& window, const char* utf8, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return window.Label2->text() == U(utf8); }, timeoutMs);
}

}  // namespace quenlix::test
