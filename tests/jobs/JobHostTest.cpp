#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "site/Addresses.h"
#include "tests/jobs/JobTestKit.h"
#include "tests/support/DownloadServers.h"

namespace quenlix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Every page: headers, a few bytes, then silence. The job's own idle limit (30 s) outlasts every test here.
ScriptedResponse StalledPage()
{
    return ScriptedResponse::Stall("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<ht");
}

std::vector<std::string> CallsFrom(const RecordingSurface& surface, std::size_t from)
{
    const std::vector<std::string> calls = surface.calls();
    return std::vector(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end());
}

// How long waitIdle took: far below the idle limit means the jobs' fetches were abandoned.
std::chrono::milliseconds TimeToIdle(JobHost& host)
{
    const auto started = std::chrono::steady_clock::now();
    host.waitIdle();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

class JobHostTest : public JobTest {
protected:
    Data searchRecord() const
    {
        Data record;
        record.Url = SearchUrl("新", server_.root());
        record.Page = "1";
        record.Keyword = "新";
        return record;
    }
};

TEST_F(JobHostTest, ProbeWithoutConnectionShowsOnlyTheOfflinePanel)
{
    JobSettings settings = SettingsFor(server_);
    settings.probeUrl = "http://127.0.0.1:1/";  // nothing listens on port 1
    JobHost host(surface_, settings);
    NetworkOk = true;

    host.runProbe();
    host.waitIdle();

    EXPECT_FALSE(NetworkOk);
    EXPECT_THAT(surface_.calls(), ElementsAre("offlinePanel on"));
    EXPECT_THAT(server_.requests(), IsEmpty());
}

// A job takes the settings in use when it starts: after a save in the store, the next listing's rows link to the
// new root, whatever the host was made with.
TEST_F(JobHostTest, AJobStartedAfterTheStoreChangedLinksToItsNewRoot)
{
    const std::vector<Film> films = Films(1, "片", 300);
    server_.on("/html/gndy/china/list_4_1.html", SitePage(CategoryPage(films, 1)));
    TemporaryFolder folder;
    const auto store =
        std::make_shared<SettingsStore>(SettingsFor(server_).asSettings(), (folder.path() / "quenlix.conf").string());
    host_.follow(store);
    runList("1");
    EXPECT_EQ(RowLinks.at(0), server_.root() + DetailPath(films[0]));

    Settings edited = store->forEditing();
    edited.siteRoot = "http://127.0.0.1:9";
    store->save(edited);
    EXPECT_EQ(host_.settings().siteRoot, "http://127.0.0.1:9");
    EXPECT_EQ(host_.settings().limits.connectTimeout, SettingsFor(server_).limits.connectTimeout);
    runList("1");
    EXPECT_EQ(RowLinks.at(0), "http://127.0.0.1:9" + DetailPath(films[0]));
}

// A newer listing job makes an older one, still fetching, stale: none of the older one's later window updates
// or links arrive, so the grid and the link table show the newer listing alone.
TEST_F(JobHostTest, NewerListingSupersedesOlderOne)
{
    const std::vector<Film> older = Films(5, "旧", 100);
    const std::vector<Film> newer = Films(2, "新", 200);
    ScriptedResponse slowOlder = SitePage(CategoryPage(older, 9));
    slowOlder.pauseBetween = std::chrono::milliseconds(300);  // its body arrives after the newer job is done
    server_.on("/html/gndy/china/list_4_1.html", slowOlder);
    server_.on("/html/gndy/china/list_4_2.html", SitePage(CategoryPage(newer, 3)));
    server_.on(SearchUrl("新", ""), SitePage(SearchPage(newer, 3)));

    const std::vector<std::string> olderStart = {"status 正在获取【国内电影】分类内容,请稍等......", "clearRows",
                                                 "browsing off", "pageText 1"};
    struct Case {
        const char* name;
        Data newerRecord;
        bool isSearch;
        std::vector<std::string> newerCalls;
    };
    const std::vector<Case> cases = {
        {"list page 2",
         listRecord("2"),
         false,
         {"status 正在获取【国内电影】分类内容,请稍等......", "clearRows", "browsing off", "pageText 2", "pageBound 3",
          AddRowCall(newer[0]), AddRowCall(newer[1]), "browsing on", "status 【国内电影】分类内容获取成功！"}},
        {"search",
         searchRecord(),
         true,
         {"status 正在获取【搜索页】内容,请稍等......", "clearRows", "browsing off", "addRow 新0|2024-01-01|◎简介新",
          "addRow 新1|2024-01-02|◎简介新", "pageBound 1", "browsing on", "status 【搜索：新】第 1 页"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowLinks.reset();
        JobHost host(surface_, SettingsFor(server_));
        const std::size_t before = surface_.calls().size();

        host.startList(listRecord("1"));
        ASSERT_TRUE(surface_.waitFor("pageText 1", before));  // the older job is fetching now
        c.isSearch ? host.startSearch(c.newerRecord) : host.startList(c.newerRecord);
        host.waitIdle();

        std::vector<std::string> expected = olderStart;
        expected.insert(expected.end(), c.newerCalls.begin(), c.newerCalls.end());
        const std::vector<std::string> calls = surface_.calls();
        EXPECT_THAT(std::vector(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
                    ElementsAreArray(expected));
        EXPECT_EQ(RowLinks.at(1), server_.root() + DetailPath(newer[1]));
        EXPECT_EQ(RowLinks.at(2), "");
    }
}

// At program end every running job's fetch is abandoned, even against a stalled server, and nothing reaches
// the window once shutdown has returned.
TEST_F(JobHostTest, ShutdownAbandonsStalledJobsAndSilencesThem)
{
    server_.onAny([](const std::string&) { return StalledPage(); });
    RowLinks.set(0, server_.url("/detail.html"));

    host_.startList(listRecord("1"));
    Data copy;
    copy.Num = 0;
    host_.startCopyLinks(copy);
    ASSERT_TRUE(surface_.waitFor("pageText 1"));
    ASSERT_TRUE(surface_.waitFor("browsing off"));

    host_.shutdown();
    const std::vector<std::string> atShutdown = surface_.calls();
    host_.startSearch(searchRecord());  // started after the end: never runs
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    EXPECT_EQ(surface_.calls(), atShutdown);
    EXPECT_EQ(surface_.callsStartingWith("status 获取").size(), 0u);  // abandoning is not a failure to report
    EXPECT_EQ(RowLinks.at(1), "");
}

// Esc gives the controls back at once and says so; the cancelled job's fetch is abandoned and nothing more of
// it reaches the window.
TEST_F(JobHostTest, EscCancelsTheRunningBrowsingJob)
{
    server_.onAny([](const std::string&) { return StalledPage(); });
    RowLinks.set(0, server_.url("/detail.html"));
    Data copy;
    copy.Num = 0;
    const struct {
        const char* name;
        std::function<void()> start;
    } cases[] = {
        {"list", [&] { host_.startList(listRecord("1")); }},
        {"search", [&] { host_.startSearch(searchRecord()); }},
        {"copy links", [&] { host_.startCopyLinks(copy); }},
    };
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        const std::size_t before = surface_.calls().size();
        const std::size_t requests = server_.requests().size();
        start();
        ASSERT_TRUE(surface_.waitFor("browsing off", before));
        while (server_.requests().size() == requests) {  // the fetch is under way
            std::this_thread::sleep_for(5ms);
        }
        const std::size_t atEsc = surface_.calls().size();

        EXPECT_TRUE(host_.cancelBrowsingJobs());
        EXPECT_LT(TimeToIdle(host_), 5000ms);
        std::this_thread::sleep_for(100ms);
        EXPECT_THAT(CallsFrom(surface_, atEsc), ElementsAre("browsing on", "status 已取消"));
    }
    EXPECT_FALSE(host_.cancelBrowsingJobs());  // nothing runs: nothing changes
    EXPECT_EQ(surface_.callsStartingWith("status 已取消").size(), std::size(cases));
}

// A window too busy to answer: it keeps the jobs' questions and answers none of them until told to.
class BusyWindow : public RecordingSurface {
public:
    BusyWindow() : RecordingSurface("国内电影") {}

    void categoryTextThen(std::function<void(std::string)> answer) override
    {
        categoryAnswers_.push_back(std::move(answer));
        record("asked categoryText");
    }
    void messageBoxThen(const std::string& caption, const std::string&, MessageKind,
                        std::function<void()> closed) override
    {
        boxesClosed_.push_back(std::move(closed));
        record("asked messageBox " + caption);
    }
    // Answers everything asked so far, late.
    void answerAll()
    {
        for (const auto& answer : categoryAnswers_) {
            answer("国内电影");
        }
        for (const auto& closed : boxesClosed_) {
            closed();
        }
    }

private:
    void record(const std::string& call) { status(call); }           // in order with the other calls
    std::vector<std::function<void(std::string)>> categoryAnswers_;  // touched by one job at a time
    std::vector<std::function<void()>> boxesClosed_;
};

// A job waiting for the window's answer stops waiting the moment it is stopped, by Esc or by the program
// ending; an answer that comes after that changes nothing.
TEST_F(JobHostTest, AJobWaitingForTheWindowEndsWhenStopped)
{
    {
        BusyWindow window;
        JobHost host(window, SettingsFor(server_));
        NetworkOk = true;
        VersionOk = true;
        host.startList(listRecord("1"));
        ASSERT_TRUE(window.waitFor("status asked categoryText"));

        EXPECT_TRUE(host.cancelBrowsingJobs());
        EXPECT_LT(TimeToIdle(host), 5000ms);
        EXPECT_EQ(window.calls().back(), "status 已取消");
        window.answerAll();
        EXPECT_EQ(window.calls().back(), "status 已取消");
        EXPECT_THAT(server_.requests(), IsEmpty());
        ResetSharedState();
    }
    {
        BusyWindow window;
        JobHost host(window, SettingsFor(server_));
        server_.on("/version.html", VersionPage("9.9.9.9"));
        host.runProbe();
        ASSERT_TRUE(window.waitFor("status asked messageBox"));

        host.shutdown();
        EXPECT_LT(TimeToIdle(host), 5000ms);
        const std::vector<std::string> atShutdown = window.calls();
        window.answerAll();
        EXPECT_EQ(window.calls(), atShutdown);
        EXPECT_THAT(window.callsStartingWith("browser"), IsEmpty());  // the rest of the outdated path never ran
    }
}

// The version check holds no browsing control: Esc leaves it to approve, and then cancels the list it started.
TEST_F(JobHostTest, EscLeavesTheVersionCheckAlone)
{
    ScriptedResponse slowCheck = VersionPage("1.1.0.0");
    slowCheck.pauseBetween = 300ms;
    server_.on("/version.html", slowCheck);
    server_.onAny([](const std::string&) { return StalledPage(); });
    host_.runProbe();
    ASSERT_TRUE(surface_.waitFor("offlinePanel off"));

    EXPECT_FALSE(host_.cancelBrowsingJobs());
    ASSERT_TRUE(surface_.waitFor("pageText 1"));  // approved: the first list is loading
    ASSERT_TRUE(surface_.waitFor("browsing off"));
    EXPECT_TRUE(host_.cancelBrowsingJobs());
    EXPECT_LT(TimeToIdle(host_), 5000ms);
    EXPECT_EQ(surface_.calls().back(), "status 已取消");
}

// A superseded listing job does not keep its fetch: the host is idle long before the older page's silence would
// have ended it.
TEST_F(JobHostTest, SupersededListingJobIsCancelledAtOnce)
{
    server_.on("/html/gndy/china/list_4_1.html", StalledPage());
    server_.on("/html/gndy/china/list_4_2.html", SitePage(CategoryPage(Films(1, "新"), 3)));
    host_.startList(listRecord("1"));
    ASSERT_TRUE(surface_.waitFor("pageText 1"));
    while (server_.requests().empty()) {
        std::this_thread::sleep_for(5ms);
    }

    host_.startList(listRecord("2"));
    EXPECT_LT(TimeToIdle(host_), 5000ms);
    EXPECT_EQ(surface_.calls().back(), "status 【国内电影】分类内容获取成功！");
    EXPECT_THAT(surface_.callsStartingWith("status 已取消"), IsEmpty());  // replaced, not cancelled by the user
}

// Sets the process's default thread stack size for the life of the object: one too big for any address space
// makes every thread creation fail.
class ImpossibleThreadStacks {
public:
    ImpossibleThreadStacks()
    {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 47);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~ImpossibleThreadStacks()
    {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }

private:
    pthread_attr_t saved_;
};

TEST_F(JobHostTest, JobWithoutAThreadIsReportedAndBrowsingStaysUsable)
{
    {
        ImpossibleThreadStacks noThreads;
        bool threadsFail = false;
        try {
            std::thread([] {}).join();
        } catch (const std::system_error&) {
            threadsFail = true;
        }
        if (threadsFail) {
            EXPECT_NO_THROW(host_.startSearch(searchRecord()));
        }
    }
    if (surface_.calls().empty()) {
        GTEST_SKIP() << "thread creation cannot be made to fail here";
    }
    EXPECT_THAT(surface_.calls(), ElementsAre("browsing on", "status 系统资源不足，无法开始任务"));
    EXPECT_THAT(server_.requests(), IsEmpty());
}

}  // namespace
}  // namespace quenlix::test
