/*
 * Runs FetchBytes, FetchPage and FetchText against a local FixtureServer. It checks the exact
 * request sent, and how status codes, body framings, broken transfers, time-outs, size caps and
 * stop requests end. It also checks that proxy variables are ignored and how each entry point
 * decodes. FetchBytes returns the raw bytes, FetchPage decompresses gzip and decodes code page 936
 * whatever the page declares, and FetchText follows the Content-Type charset. QuickLimits and
 * ScopedEnvironment set up the cases, and FetchErrorOf catches the FetchError a call must throw.
 */
#include "site/Fetch.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "site/Errors.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;

// A code page 936 body behind a meta tag that claims UTF-8; the expected text shows the tag is not
// followed.
const std::string kGbkPage = "<html><meta charset=\"utf-8\">\xD6\xD0\xCE\xC4\xD2\xB3\xC3\xE6</html>";
const std::string kGbkPageText = "<html><meta charset=\"utf-8\">中文页面</html>";

// Small limits so time-outs and caps show quickly.
FetchLimits QuickLimits()
{
    FetchLimits limits;
    // A 300 ms idle limit makes stalled cases fail fast; the inflated cap of 256 KiB is four times
    // the 64 KiB body cap.
    limits.connectTimeout = 2000ms;
    limits.idleTimeout = 300ms;
    limits.maxBody = 64 * 1024;
    limits.maxInflated = 256 * 1024;
    return limits;
}

std::string ExpectedRequest(const std::string& target, const std::string& host)
{
    // The request must match byte for byte: exactly these four headers in this order, then a blank
    // line. The Host header carries the port.
    return "GET " + target +
           " HTTP/1.1\r\n"
           "Host: " +
           host +
           "\r\n"
           "Accept: text/html, */*\r\n"
           "Accept-Encoding: identity\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
           "\r\n";
}

// Returns the thrown FetchError by value; any other exception type propagates out. If fetch
// returns normally, the test is marked failed and an HttpClient error is returned, so the caller's
// own checks still run.
FetchError FetchErrorOf(const std::function<void()>& fetch)
{
    try {
        fetch();
    } catch (const FetchError& error) {
        return error;
    }
    ADD_FAILURE() << "no FetchError was thrown";
    return FetchError(FailureKind::HttpClient, "none");
}

TEST(FetchBytes, SendsExactlyTheSiteRequest)
{
    FixtureServer server;
    server.onAny([](const std::string&) { return ScriptedResponse::Ok("body"); });
    // Host carries the port, since the fixture server does not listen on the default one.
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // The cases check that percent escapes and dot segments are sent as given, and that the
    // fragment after '#' is dropped.
    const struct {
        std::string address;  // after the root
        std::string target;   // as it must appear on the request line
    } cases[] = {
        {"/", "/"},
        {"/plus/search.php?kwtype=0&keyword=%B5%E7%D3%B0", "/plus/search.php?kwtype=0&keyword=%B5%E7%D3%B0"},
        {"/html/gndy/dyzz/list_23_2.html#top", "/html/gndy/dyzz/list_23_2.html"},
        {"/a/../b/./c.html", "/a/../b/./c.html"},
    };
    for (const auto& [address, target] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(FetchBytes(server.url(address)), "body");
        EXPECT_EQ(server.lastRequest(), ExpectedRequest(target, host));
    }
    // "localhost" keeps its name in Host, with the port that is not the default one.
    EXPECT_EQ(FetchBytes("http://localhost:" + std::to_string(server.port()) + "/x"), "body");
    EXPECT_EQ(server.lastRequest(), ExpectedRequest("/x", "localhost:" + std::to_string(server.port())));
}

TEST(FetchBytes, StatusOutside2xxIsAnErrorWithCodeAndText)
{
    FixtureServer server;
    const struct {
        int code;
        std::string reason;
    } cases[] = {{301, "Moved Permanently"},  {302, "Found"},     {304, "Not Modified"},
                 {307, "Temporary Redirect"}, {404, "Not Found"}, {500, "Internal Server Error"}};
    for (const auto& [code, reason] : cases) {
        SCOPED_TRACE(code);
        const std::string target = "/s" + std::to_string(code);
        // The 304 response has no body. Every response carries a Location header that must not be
        // followed.
        server.on(target, ScriptedResponse::Status(code, reason, code == 304 ? "" : "error page",
                                                   {{"Location", "/elsewhere"}}));
        const FetchError error = FetchErrorOf([&] { FetchBytes(server.url(target)); });
        EXPECT_EQ(error.statusCode(), code);
        EXPECT_EQ(error.statusText(), reason);
        // For example, "HTTP 404 Not Found".
        EXPECT_EQ(std::string(error.what()), "HTTP " + std::to_string(code) + " " + reason);
    }
    // One request per case shows that no Location was followed.
    EXPECT_EQ(server.requests().size(), std::size(cases));  // no redirect was followed
}

TEST(FetchBytes, BodyShapesThatSucceed)
{
    FixtureServer server;
    // An interim response comes before the final one; a 404 after it must still fail with code
    // 404.
    server.on("/continue", ScriptedResponse::AfterContinue(ScriptedResponse::Ok("after interim")));
    server.on("/continue404", ScriptedResponse::AfterContinue(ScriptedResponse::Status(404, "Not Found")));
    server.on("/chunked", ScriptedResponse::Chunked({"one ", "two ", "three"}));
    server.on("/204", ScriptedResponse::Status(204, "No Content"));
    server.on("/empty", ScriptedResponse::Ok(""));
    server.on("/gzip", ScriptedResponse::Ok(Gzip("zipped"), "text/html", {{"Content-Encoding", "gzip"}}));
    auto slow = ScriptedResponse::Chunked({"slow ", "but ", "steady"});
    slow.pauseBetween = 150ms;  // each gap is shorter than the idle time-out, their sum is longer
    server.on("/slow", slow);
    // With no Content-Length and no chunking, the body ends when the server closes the connection.
    server.on("/close", ScriptedResponse::Raw("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nuntil close"));

    const FetchLimits limits = QuickLimits();
    EXPECT_EQ(FetchBytes(server.url("/continue"), {}, limits), "after interim");
    EXPECT_EQ(FetchErrorOf([&] { FetchBytes(server.url("/continue404"), {}, limits); }).statusCode(), 404);
    EXPECT_EQ(FetchBytes(server.url("/chunked"), {}, limits), "one two three");
    EXPECT_EQ(FetchBytes(server.url("/204"), {}, limits), "");
    // FetchPage also accepts the empty 204 body and returns empty text.
    EXPECT_EQ(FetchPage(server.url("/204"), {}, limits), "");
    EXPECT_EQ(FetchBytes(server.url("/empty"), {}, limits), "");
    EXPECT_EQ(FetchBytes(server.url("/gzip"), {}, limits), Gzip("zipped"));  // the client itself never decodes
    EXPECT_EQ(FetchBytes(server.url("/slow"), {}, limits), "slow but steady");
    EXPECT_EQ(FetchBytes(server.url("/close"), {}, limits), "until close");
}

TEST(FetchBytes, BrokenTransfersAreFetchErrors)
{
    FixtureServer server;
    server.on("/cut", ScriptedResponse::CloseMidBody("half", 100));
    server.on("/nothing", ScriptedResponse::Raw(""));
    server.on("/garbage", ScriptedResponse::Raw("not http at all\r\n\r\n"));
    const FetchLimits limits = QuickLimits();
    for (const char* target : {"/cut", "/nothing", "/garbage"}) {
        SCOPED_TRACE(target);
        // Transport failures carry status 0, which tells them apart from HTTP status errors.
        EXPECT_EQ(FetchErrorOf([&] { FetchBytes(server.url(target), {}, limits); }).statusCode(), 0);
    }
    // A non-http scheme and an unparsable address also end in FetchError.
    EXPECT_THROW(FetchBytes("ftp://127.0.0.1/file", {}, limits), FetchError);
    EXPECT_THROW(FetchBytes("not an address", {}, limits), FetchError);
}

TEST(FetchBytes, RefusedConnectionNamesTheAddressAndReason)
{
    // A port that was just free: nobody listens there.
    std::uint16_t port = 0;
    {
        // Destroying the server at the end of this block leaves its port with no listener.
        FixtureServer closed;
        port = closed.port();
    }
    const FetchError error = FetchErrorOf([&] { FetchBytes("http://127.0.0.1:" + std::to_string(port) + "/"); });
    // The message names the host, the port and the system's reason.
    EXPECT_EQ(std::string(error.what()),
              "could not connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
    EXPECT_EQ(error.statusCode(), 0);
}

TEST(FetchBytes, SilentServerTimesOut)
{
    FixtureServer server;
    // The three variants stall before the status line, after the headers and partway into the
    // body; all must end on the idle limit.
    auto silent = ScriptedResponse::Raw("");
    silent.stallAfter = true;
    server.on("/silent", silent);
    server.on("/stalled-headers", ScriptedResponse::Stall());
    server.on("/stalled-body", ScriptedResponse::Stall("first part of the body"));
    for (const char* target : {"/silent", "/stalled-headers", "/stalled-body"}) {
        SCOPED_TRACE(target);
        const FetchError error = FetchErrorOf([&] { FetchBytes(server.url(target), {}, QuickLimits()); });
        // The message quotes the idle limit from QuickLimits, 300 ms.
        EXPECT_STREQ(error.what(), "no data received for 300 ms");
    }
}

TEST(FetchBytes, ConnectionThatIsNeverAcceptedTimesOut)
{
    // A listening socket whose backlog is full drops further connection attempts, so connect never completes.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    // Binding to port 0 lets the system choose a free port, which getsockname reads back.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking sockets let connect return at once, while the handshake is still in
        // progress.
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        (void)connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);  // in progress is enough
        fillers.push_back(filler);
    }
    // The backlog is full once the first filler's connection is established and waits to be accepted.
    std::vector<pollfd> pending;
    for (const int filler : fillers) {
        pending.push_back({filler, POLLOUT, 0});
    }
    // Waits up to 10 s for at least one filler to become writable, that is, for its handshake to
    // finish.
    ASSERT_GT(poll(pending.data(), pending.size(), 10'000), 0);

    FetchLimits limits = QuickLimits();
    limits.connectTimeout = 500ms;
    // With a 60 s idle limit, a failure within the test can only come from the 500 ms connect
    // limit.
    limits.idleTimeout = 60'000ms;
    const std::string port = std::to_string(ntohs(address.sin_port));
    const FetchError error = FetchErrorOf([&] { FetchBytes("http://127.0.0.1:" + port + "/", {}, limits); });
    EXPECT_EQ(std::string(error.what()), "could not connect to 127.0.0.1:" + port + ": no answer within 500 ms");

    for (const int filler : fillers) {
        close(filler);
    }
    close(listener);
}

TEST(FetchBytes, BodyOverTheCapIsRefused)
{
    FixtureServer server;
    FetchLimits limits = QuickLimits();
    limits.maxBody = 4096;
    // Exactly 4096 bytes is accepted, so the cap is inclusive.
    server.on("/exact", ScriptedResponse::Ok(std::string(4096, 'x')));
    server.on("/declared", ScriptedResponse::Ok(std::string(4097, 'x')));
    // The chunked body crosses the cap only with its second 3000-byte chunk. The endless body has
    // neither a length nor chunking and sends 1 MiB until the connection closes.
    server.on("/chunked", ScriptedResponse::Chunked({std::string(3000, 'x'), std::string(3000, 'x')}));
    server.on("/endless", ScriptedResponse::Raw("HTTP/1.1 200 OK\r\n\r\n" + std::string(1 << 20, 'x')));
    EXPECT_EQ(FetchBytes(server.url("/exact"), {}, limits).size(), 4096u);
    for (const char* target : {"/declared", "/chunked", "/endless"}) {
        SCOPED_TRACE(target);
        const FetchError error = FetchErrorOf([&] { FetchBytes(server.url(target), {}, limits); });
        // The message shows 4096 bytes as 4 KiB.
        EXPECT_STREQ(error.what(), "response body larger than 4 KiB");
    }
}

TEST(FetchBytes, StopRequestEndsAStalledFetch)
{
    FixtureServer server;
    server.on("/stall", ScriptedResponse::Stall("some"));
    FetchLimits limits;  // the default 30 s idle time-out would outlast the test
    std::promise<std::exception_ptr> outcome;
    // The jthread passes its own stop token to the lambda, and job.request_stop() below triggers
    // it.
    std::jthread job([&](std::stop_token stop) {
        try {
            FetchBytes(server.url("/stall"), stop, limits);
            outcome.set_value(nullptr);
        } catch (...) {
            outcome.set_value(std::current_exception());
        }
    });
    // Waiting until the server has seen the request makes the stop hit a fetch that is under way.
    while (server.requests().empty()) {
        std::this_thread::sleep_for(10ms);
    }
    // Joining before reading outcome ensures the promise has been set.
    job.request_stop();
    job.join();
    const std::exception_ptr thrown = outcome.get_future().get();
    ASSERT_TRUE(thrown);
    EXPECT_THROW(std::rethrow_exception(thrown), FetchCancelled);

    std::stop_source stopped;
    // A token that is already stopped must throw FetchCancelled without waiting on the stalled
    // server.
    stopped.request_stop();
    EXPECT_THROW(FetchBytes(server.url("/stall"), stopped.get_token()), FetchCancelled);
}

// Sets the variables for the life of the object, then restores them.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // The old value, or nullopt when the variable was unset, is saved before setenv
            // overwrites it.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment()
    {
        // Variables that were unset beforehand are removed again rather than left set.
        for (const auto& [name, old] : saved_) {
            if (old) {
                setenv(name.c_str(), old->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(FetchBytes, ProxyVariablesChangeNothing)
{
    FixtureServer server;
    FixtureServer proxy;  // would see the request if the client used it
    server.on("/direct", ScriptedResponse::Ok("direct"));
    proxy.onAny([](const std::string&) { return ScriptedResponse::Ok("through the proxy"); });
    const std::string proxyRoot = proxy.root();
    // Both lower- and upper-case names are set, covering http, https and all. no_proxy names an
    // unrelated host, so it cannot be what exempts 127.0.0.1.
    const ScopedEnvironment environment({{"http_proxy", proxyRoot},
                                         {"HTTP_PROXY", proxyRoot},
                                         {"https_proxy", proxyRoot},
                                         {"all_proxy", proxyRoot},
                                         {"ALL_PROXY", proxyRoot},
                                         {"no_proxy", "example.invalid"},
                                         {"NO_PROXY", "example.invalid"}});
    EXPECT_EQ(FetchBytes(server.url("/direct")), "direct");
    EXPECT_EQ(server.lastRequest(), ExpectedRequest("/direct", "127.0.0.1:" + std::to_string(server.port())));
    // The proxy server saw nothing, so the request went straight to the target.
    EXPECT_TRUE(proxy.requests().empty());
}

TEST(FetchPage, DecodesCodePage936WhateverThePageDeclares)
{
    FixtureServer server;
    server.on("/declared-utf8", ScriptedResponse::Ok(kGbkPage, "text/html; charset=utf-8"));
    // The CR LF after the compressed stream does not prevent decoding.
    server.on("/gzip", ScriptedResponse::Ok(Gzip(kGbkPage) + "\r\n", "text/html"));
    // This body is not compressed data, so FetchPage must throw DecompressionError rather than
    // return the bytes as text.
    server.on("/fake-gzip", ScriptedResponse::Ok("<\x8B\x08 not compressed"));
    EXPECT_EQ(FetchPage(server.url("/declared-utf8")), kGbkPageText);
    EXPECT_EQ(FetchPage(server.url("/gzip")), kGbkPageText);
    EXPECT_THROW(FetchPage(server.url("/fake-gzip")), DecompressionError);
}

TEST(FetchPage, GzipBombStopsAtTheInflatedCap)
{
    FixtureServer server;
    // 4 MiB of zeros compresses to a few KiB, under the 64 KiB body cap, so only the 256 KiB
    // inflated cap can stop it.
    server.on("/bomb", ScriptedResponse::Ok(Gzip(std::string(4u << 20, '\0'))));
    EXPECT_THROW(FetchPage(server.url("/bomb"), {}, QuickLimits()), DecompressionError);
}

TEST(FetchText, DecodesByTheContentTypeCharset)
{
    FixtureServer server;
    server.on("/gbk", ScriptedResponse::Ok(kGbkPage, "text/html; charset=GB2312"));
    server.on("/utf8", ScriptedResponse::Ok("版本 1.1.0.0", "text/plain; charset=UTF-8"));
    // An empty Content-Type still decodes one character per byte, so 0xE9 becomes "é".
    server.on("/none", ScriptedResponse::Ok("caf\xE9", ""));
    server.on("/gzip", ScriptedResponse::Ok(Gzip("x"), "application/octet-stream"));
    EXPECT_EQ(FetchText(server.url("/gbk")), kGbkPageText);
    EXPECT_EQ(FetchText(server.url("/utf8")), "版本 1.1.0.0");
    EXPECT_EQ(FetchText(server.url("/none")), "café");
    // With application/octet-stream each byte becomes one character, so 0x8B becomes two bytes in
    // UTF-8 and the body is left compressed.
    EXPECT_EQ(FetchText(server.url("/gzip")).substr(0, 4), "\x1F\xC2\x8B\x08");  // not unpacked
    // No response is registered for this path; the expected status is 404.
    EXPECT_EQ(FetchErrorOf([&] { FetchText(server.url("/missing")); }).statusCode(), 404);
}

}  // namespace
}  // namespace quenlix::test
