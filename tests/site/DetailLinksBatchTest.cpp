// Fetching several detail pages at once: order, isolation of failures, the bound on open fetches, stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "site/DetailLinksBatch.h"
#include "site/Errors.h"
#include "tests/support/ConcurrencyGate.h"
#include "tests/support/SitePages.h"

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;

// Rethrows the stored exception and reports whether it is an Error or derives from one. Callers
// pass only results that hold an error, since rethrow_exception needs a non-null pointer.
template <class Error>
bool Holds(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Each page gets a distinct numbered path, so the position of a result shows which input it came
// from.
std::vector<std::string> Urls(const FixtureServer& server, std::size_t count)
{
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < count; ++i) {
        urls.push_back(server.url("/html/gndy/dyzz/20240101/" + std::to_string(i) + ".html"));
    }
    return urls;
}

TEST(DetailLinksBatch, ResultsFollowTheInputOrderAndFailuresStayWithTheirPage)
{
    FixtureServer server;
    const std::vector<std::string> urls = Urls(server, 4);
    // The first page is the slowest (a pause between its headers and its body), so the pages finish out of order.
    ScriptedResponse slow = SitePage(DetailPage({"ftp://a/1.mkv", "ftp://a/2.mkv"}));
    slow.pauseBetween = 300ms;
    server.on("/html/gndy/dyzz/20240101/0.html", slow);
    server.on("/html/gndy/dyzz/20240101/1.html", ScriptedResponse::Status(404, "Not Found"));
    server.on("/html/gndy/dyzz/20240101/2.html", ScriptedResponse::Ok("\x1F\x8B\x08 not really gzip"));
    server.on("/html/gndy/dyzz/20240101/3.html", SitePage(DetailPage({"ftp://b/3.mkv"})));

    std::vector<std::size_t> counted;
    const std::vector<DetailLinks> results =
        FetchDetailLinks(urls, 4, {}, {}, [&](std::size_t finished) { counted.push_back(finished); });

    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].ok());
    // Every link ends in CR LF, the last one included.
    EXPECT_EQ(results[0].links, "ftp://a/1.mkv\r\nftp://a/2.mkv\r\n");
    EXPECT_TRUE(Holds<FetchError>(results[1].error));
    EXPECT_TRUE(Holds<DecompressionError>(results[2].error));
    EXPECT_EQ(results[3].links, "ftp://b/3.mkv\r\n");
    // The counts rise from 1 to 4 even though page 0 finishes last, so the callback reports how
    // many pages are done, not which one.
    EXPECT_EQ(counted, (std::vector<std::size_t>{1, 2, 3, 4}));
    // An empty list gives an empty result.
    EXPECT_TRUE(FetchDetailLinks({}, 4).empty());
}

TEST(DetailLinksBatch, OpensAsManyFetchesAsAllowedAndNeverMoreThanEight)
{
    struct Case {
        std::size_t atOnce;
        std::size_t expectedPeak;
    };
    // A limit of 0 still runs one fetch at a time, and 20 is held to 8. Each run fetches twice the
    // expected peak in pages, so the limit is reached.
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{0, 1}, Case{20, 8}}) {
        SCOPED_TRACE(c.atOnce);
        FixtureServer server;
        ConcurrencyGate gate(c.expectedPeak);
        server.onAny([&](const std::string&) {
            gate.pass();
            return SitePage(DetailPage({"ftp://a/1.mkv"}));
        });
        const auto results = FetchDetailLinks(Urls(server, 2 * c.expectedPeak), c.atOnce);
        for (const DetailLinks& result : results) {
            EXPECT_EQ(result.links, "ftp://a/1.mkv\r\n");
        }
        EXPECT_EQ(gate.peak(), c.expectedPeak);
    }
}

TEST(DetailLinksBatch, AStopAbandonsPagesUnderWayAndStartsNoMore)
{
    FixtureServer server;
    // Every request stalls, so only the stop request can end the fetches.
    server.onAny([](const std::string&) { return ScriptedResponse::Stall(); });
    std::stop_source stop;
    std::jthread stopper([&] {
        // The stop is sent only once both allowed fetches have reached the server, so it must
        // abandon fetches that are under way.
        while (server.requests().size() < 2) {
            std::this_thread::sleep_for(5ms);
        }
        stop.request_stop();
    });

    const auto started = std::chrono::steady_clock::now();
    const auto results = FetchDetailLinks(Urls(server, 6), 2, stop.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the idle time-out was waited out";
    for (const DetailLinks& result : results) {
        // Every page, whether started or never begun, reports FetchCancelled.
        EXPECT_TRUE(Holds<FetchCancelled>(result.error));
    }
    // With two fetches at a time, both stalled, the remaining four pages were never requested.
    EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace quenlix::test
