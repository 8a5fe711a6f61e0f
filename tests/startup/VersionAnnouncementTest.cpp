/*
 * Tests PublishedVersion, which returns the a.b.c.d of the first "Quenlix|a.b.c.d|" in a page, or
 * nullopt. It matches case-sensitively, needs exactly four parts of one ASCII digit each, and
 * needs both bars. The second test goes through FetchText from a FixtureServer, so the page text
 * arrives as the fetch decodes it.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "site/Fetch.h"
#include "startup/VersionAnnouncement.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

TEST(VersionAnnouncementTest, PublishedVersionIsTheFirstMatchingAnnouncement)
{
    struct Case {
        const char* page;
        std::optional<std::string> version;
    };
    // A part like "10" makes that announcement fail to match, so a later well-formed one is found
    // instead, even though it comes second.
    const Case cases[] = {
        {"Quenlix|1.1.0.0|", "1.1.0.0"},
        {"<p>当前版本：Quenlix|2.0.3.9|，请下载</p>", "2.0.3.9"},
        {"Quenlix|1.2.0.0| 旧公告 Quenlix|1.1.0.0|", "1.2.0.0"},
        {"Quenlix|1.10.0.0| Quenlix|1.3.0.0|", "1.3.0.0"},  // the two-digit one does not match at all
        {"Quenlix|1.10.0.0|", std::nullopt},
        {"Quenlix|1.1.0|", std::nullopt},
        {"quenlix|1.1.0.0|", std::nullopt},
        {"Quenlix 1.1.0.0", std::nullopt},
        {"Quenlix|１.1.0.0|", std::nullopt},  // full-width digit
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(PublishedVersion(c.page), c.version);
    }
}

TEST(VersionAnnouncementTest, IllFormedBytesAfterTheAnnouncementDoNotHideIt)
{
    FixtureServer server;
    // Bytes that are not valid UTF-8 follow the announcement in a body declared as UTF-8. The
    // earlier announcement must survive however the fetch handles them.
    const std::string junk = "\xF4\x90\x80\x80 \xF8\x88\x80\x80\x80 \xED\xA0\x80 \xC0\xAF \xFF";
    server.on("/version.html", ScriptedResponse::Ok("<p>Quenlix|1.1.0.0|</p>" + junk, "text/html; charset=utf-8"));
    EXPECT_EQ(PublishedVersion(FetchText(server.url("/version.html"))), "1.1.0.0");
}

}  // namespace
}  // namespace quenlix::test
