// Shared by the job tests: site pages in the film site's markup, served in code page 936, and a host set up
// against the loopback fixture server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "site/CodePage.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/RecordingSurface.h"
#include "ui/jobs/JobHost.h"
#include "ui/jobs/SharedState.h"

namespace quenlix::test {

struct Film {
    std::string title;
    std::string date;
    std::string intro;
    int file = 1;                                    // detail page file number
    std::string folder = "/html/gndy/dyzz/20240101/";  // detail page folder
};

inline std::string DetailPath(const Film& film)
{
    return film.folder + std::to_string(film.file) + ".html";
}

// A category list page: one block per film, then the page count.
inline std::string CategoryPage(const std::vector<Film>& films, std::optional<int> pageCount)
{
    std::string html = "<html><body><div class=\"co_content8\">\n";
    for (const Film& film : films) {
        html += "<table><tr><td><a href=\"" + DetailPath(film) + "\" class=\"ulink\">" + film.title + "</a></td></tr>\n";
        html += "<tr><td>日期：" + film.date + "</td></tr>\n";
        html += "<tr><td colspan=\"2\" style=\"padding-left:3px\">" + film.intro + "</td></tr>\n</table>\n";
    }
    if (pageCount) {
        html += "<div>共" + std::to_string(*pageCount) + "页</div>";
    }
    return html + "</div></body></html>";
}

// A search result page in the same way.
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
    return html + "</body></html>";
}

// Films "<prefix>0", "<prefix>1", ... with file numbers from firstFile.
inline std::vector<Film> Films(int count, const std::string& prefix, int firstFile = 100)
{
    std::vector<Film> films;
    for (int i = 0; i < count; ++i) {
        films.push_back({prefix + std::to_string(i), "2024-01-0" + std::to_string(i % 9 + 1), "简介" + prefix,
                         firstFile + i});
    }
    return films;
}

inline ScriptedResponse SitePage(const std::string& utf8Html)
{
    return ScriptedResponse::Ok(Utf8ToCp936(utf8Html), "text/html");
}

inline std::string AddRowCall(const Film& film)
{
    return "addRow " + film.title + "|" + film.date + "|" + film.intro;
}

// Flags and link table as at program start, a fresh fixture server and a host pointed at it.
class JobTest : public ::testing::Test {
protected:
    JobTest() : surface_("国内电影"), host_(surface_, Settings(server_)) {}

    void SetUp() override { ResetSharedState(); }
    void TearDown() override
    {
        host_.shutdown();
        ResetSharedState();
    }

    static void ResetSharedState()
    {
        RowLinks.reset();
        NetworkOk = false;
        VersionOk = false;
    }

    static JobSettings Settings(const FixtureServer& server)
    {
        JobSettings settings;
        settings.siteRoot = server.root();
        settings.probeUrl = server.url("/");
        settings.versionPageUrl = server.url("/version.html");
        settings.updatePageUrl = server.url("/update.html");
        settings.makerPageUrl = server.url("/maker.html");
        return settings;
    }

    // The list prefix of a category, as the window fills Data.Url.
    std::string ListPrefix(const std::string& path = "/html/gndy/china/list_4_") const { return server_.root() + path; }

    Data ListRecord(const std::string& page, const std::string& path = "/html/gndy/china/list_4_") const
    {
        Data record;
        record.Url = ListPrefix(path);
        record.Page = page;
        return record;
    }

    void RunList(const std::string& page, const std::string& path = "/html/gndy/china/list_4_")
    {
        host_.startList(ListRecord(page, path));
        host_.waitIdle();
    }

    std::vector<std::string> Slots() const
    {
        std::vector<std::string> slots;
        for (int i = 0; i < static_cast<int>(RowLinkTable::kSlots); ++i) {
            slots.push_back(RowLinks.at(i));
        }
        return slots;
    }

    FixtureServer server_;
    RecordingSurface surface_;
    JobHost host_;
};

}  // namespace quenlix::test
