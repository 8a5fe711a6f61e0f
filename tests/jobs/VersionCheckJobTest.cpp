/*
 * Runs the startup version check against the fixture server and checks how its outcome steers the
 * window and the shared flags. Each test serves an announcement at /version.html, runs the probe,
 * waits until idle and compares the calls made. A published version equal to the build's version
 * unlocks browsing and loads the game category list. Any other version shows the outdated message,
 * opens the update page and starts the exit timer. A check that cannot decide reports once and
 * keeps list jobs locked, and the last test pins the outdated message text.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "QuenlixBuildConfig.h"
#include "tests/jobs/JobTestKit.h"
#include "jobs/StatusTexts.h"

namespace quenlix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The probe finds the fixture server, so each test runs the whole start: probe, check and what follows.
class VersionCheckJobTest : public JobTest {
protected:
    void startWithAnnouncementPage(ScriptedResponse page)
    {
        // The page is registered before the probe runs, because the probe fetches it as part of
        // the start.
        server_.on("/version.html", std::move(page));
        host_.runProbe();
        host_.waitIdle();
    }
};

TEST_F(VersionCheckJobTest, ApprovedVersionUnlocksBrowsingAndLoadsTheGameList)
{
    // The approved case only holds while the build version equals the one announced below, so a
    // version change fails here first, with a plain message.
    ASSERT_STREQ(build::kVersionText, "1.1.0.0");
    const std::vector<Film> films = Films(2, "游戏", 30);
    // An approved check loads the game list at once, so its first page must be served as well,
    // here 2 films over 4 pages.
    server_.on("/html/game/list_19_1.html", SitePage(CategoryPage(films, 4)));

    startWithAnnouncementPage(ScriptedResponse::Ok("<p>最新版：Quenlix|1.1.0.0|</p>", "text/html; charset=utf-8"));

    EXPECT_TRUE(NetworkOk);
    EXPECT_TRUE(VersionOk);
    // The category box shows the game list before it loads, so the status line names the list shown.
    EXPECT_THAT(surface_.calls(),
                ElementsAre("offlinePanel off", "pageBox on", "showCategory 9", "pageText 1",
                            "status 正在获取【游戏下载】分类内容,请稍等......", "clearRows", "browsing off",
                            "pageText 1", "pageBound 4", AddRowCall(films[0]), AddRowCall(films[1]), "browsing on",
                            "status 【游戏下载】分类内容获取成功！"));
    EXPECT_EQ(RowLinks.at(0), server_.root() + DetailPath(films[0]));
}

// Any other published version, lower or higher, is outdated.
TEST_F(VersionCheckJobTest, OtherVersionShowsTheMessageOpensUpdatePageAndStartsExitTimer)
{
    // A lower and a higher version both count as outdated. Calls are compared only from the count
    // taken before each run, since the fixture keeps the earlier run's calls.
    for (const std::string published : {"1.0.0.0", "2.0.0.0"}) {
        SCOPED_TRACE(published);
        server_.on("/version.html", ScriptedResponse::Ok("Quenlix|" + published + "|", "text/plain"));
        const std::size_t before = surface_.calls().size();

        host_.runProbe();
        host_.waitIdle();

        // The message is built the same way OutdatedMessage builds it, with the maker page address
        // from this fixture server at the end.
        const std::string message = " \n\r当前程序最新版本为：【" + published +
                                    "】\n\r\n\r您的程序已过期,请马上更新！\n\r\n\r作者：Quenlix 开发组  QQ:000000"
                                    "\n\r\n\rE-Mail: quenlix@example.com\n\r\n\r" +
                                    server_.url("/maker.html");
        const std::vector<std::string> calls = surface_.calls();
        EXPECT_THAT(std::vector(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
                    ElementsAre("offlinePanel off", "messageBox 版本过期|" + message,
                                "browser " + server_.url("/update.html"), "exitTimer"));
        EXPECT_FALSE(VersionOk);
    }
}

// A check that cannot decide says so once and leaves category browsing locked.
TEST_F(VersionCheckJobTest, FailedCheckReportsOnceAndKeepsListsLocked)
{
    struct Case {
        const char* name;
        ScriptedResponse page;
    };
    // Three ways a check cannot decide: a failed fetch, a page with no Quenlix|version|
    // announcement, and a version with a two-digit part.
    const std::vector<Case> cases = {
        {"fetch error", ScriptedResponse::Status(404, "Not Found")},
        {"no announcement", ScriptedResponse::Ok("<p>Quenlix 1.1.0.0</p>", "text/plain")},
        {"two-digit part", ScriptedResponse::Ok("Quenlix|1.10.0.0|", "text/plain")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = surface_.calls().size();

        startWithAnnouncementPage(c.page);

        const std::vector<std::string> calls = surface_.calls();
        // Each failed check adds exactly two calls, the panel switch and a single failure status.
        ASSERT_EQ(calls.size(), before + 2);
        EXPECT_EQ(calls[before], "offlinePanel off");
        EXPECT_THAT(calls[before + 1], StartsWith("status 版本检查失败，分类浏览不可用："));
        EXPECT_FALSE(VersionOk);
    }

    // After the failed checks, a list request must leave the window untouched, which shows list
    // jobs stay locked.
    Data list;
    list.Url = server_.root() + "/html/gndy/china/list_4_";
    list.Page = "1";
    const std::size_t before = surface_.calls().size();
    host_.startList(list);
    host_.waitIdle();
    EXPECT_EQ(surface_.calls().size(), before);
}

TEST(OutdatedMessage, HasTheExactTextAndLineBreaks)
{
    EXPECT_STREQ(status_text::kOutdatedCaption, "版本过期");
    // Pins every character of the text, including the "\n\r" pairs and the leading space, with the
    // version and address set in their places.
    EXPECT_EQ(
        status_text::OutdatedMessage("1.2.0.0", "http://maker.example/"),
        " \n\r当前程序最新版本为：【1.2.0.0】\n\r\n\r您的程序已过期,请马上更新！"
        "\n\r\n\r作者：Quenlix 开发组  QQ:000000\n\r\n\rE-Mail: quenlix@example.com\n\r\n\rhttp://maker.example/");
}

}  // namespace
}  // namespace quenlix::test
