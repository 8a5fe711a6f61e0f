// Hostile and broken servers against the whole fetch: each ends in its own kind of failure, with a short and
// clean message, and within the fetch's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/OutsideText.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = std::size_t{1} << 20;
// The hostile reason phrase alone is over 60 KiB, so a message within this bound shows it was cut.
constexpr std::size_t kLongestMessage = 400;  // bytes

// Short time limits; the size caps stay the real ones.
FetchLimits MatrixLimits()
{
    FetchLimits limits;
    // The overall deadline of 1500 ms is three idle periods. A steady trickle every 100 ms never
    // trips the idle limit, so only the overall deadline can end it.
    limits.connectTimeout = 1000ms;
    limits.idleTimeout = 500ms;
    limits.overallTimeout = 1500ms;
    return limits;
}

ScriptedResponse Trickle(std::string head, const std::string& piece, int count)
{
    ScriptedResponse response;
    response.pieces.push_back(std::move(head));
    // The head goes first, then count copies of piece; 100 pieces at 100 ms apart take about 10 s,
    // far past the 1.5 s deadline.
    response.pieces.insert(response.pieces.end(), count, piece);
    response.pauseBetween = 100ms;  // always well within the idle limit, never done within the deadline
    return response;
}

// A status line sent one byte at a time, never finished within the deadline.
ScriptedResponse TrickledStatusLine()
{
    ScriptedResponse response;
    // Iterating a std::string leaves out any terminating zero. The 13-byte prefix plus 100 'O's
    // makes 113 one-byte pieces, about 11 s in all.
    for (const char byte : "HTTP/1.1 200 " + std::string(100, 'O')) {
        response.pieces.emplace_back(1, byte);
    }
    response.pauseBetween = 100ms;  // well within the idle limit: every byte counts, not only a whole line
    return response;
}

ScriptedResponse Silent(std::string sentFirst)
{
    // Sends sentFirst with stallAfter set; the cases built this way expect the idle failure.
    ScriptedResponse response = ScriptedResponse::Raw(std::move(sentFirst));
    response.stallAfter = true;
    return response;
}

std::string ManyHeaderLines(int count)
{
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < count; ++i) {
        // Each line is about 105 bytes, so 3000 lines make over 300 KB of headers without any
        // single line being large.
        head += "X-Filler-" + std::to_string(i) + ": " + std::string(90, 'f') + "\r\n";
    }
    return head + "Content-Length: 0\r\n\r\n";
}

using Check = std::function<bool(const std::exception&)>;

Check Fetch(FailureKind kind)
{
    // Accepts only a FetchError of the given kind; any other exception type fails the check.
    return [kind](const std::exception& error) {
        const auto* fetch = dynamic_cast<const FetchError*>(&error);
        return fetch != nullptr && fetch->kind() == kind;
    };
}

TEST(FetchFaultMatrix, EveryFaultEndsInItsOwnShortCleanFailureWithinTheDeadline)
{
    // Control bytes and a bare carriage return inside the reason, padded with 60 KiB of 'A'.
    const std::string hostileReason = "\x1b[31mNot\x1b]0;owned\x07 Found\r" + std::string(60 * 1024, 'A');
    const struct {
        const char* name;
        ScriptedResponse response;
        Check kind;
    } cases[] = {
        {"trickling body", Trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", "x", 100),
         Fetch(FailureKind::Deadline)},
        {"trickling interim responses",
         Trickle("HTTP/1.1 102 Processing\r\n\r\n", "HTTP/1.1 102 Processing\r\n\r\n", 100),
         Fetch(FailureKind::Deadline)},
        {"trickling status line", TrickledStatusLine(), Fetch(FailureKind::Deadline)},
        {"headers then silence", Silent("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"), Fetch(FailureKind::Idle)},
        {"accepts and never answers", Silent(""), Fetch(FailureKind::Idle)},
        {"hostile reason phrase",
         ScriptedResponse::Raw("HTTP/1.1 404 " + hostileReason + "\r\nContent-Length: 0\r\n\r\n"),
         Fetch(FailureKind::Status)},
        {"one header line over curl's cap",
         ScriptedResponse::Raw("HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 * 1024, 'h') + "\r\n\r\n"),
         Fetch(FailureKind::HeaderTooLarge)},
        {"header lines over the cap together", ScriptedResponse::Raw(ManyHeaderLines(3000)),
         Fetch(FailureKind::HeaderTooLarge)},
        {"gzip bomb", ScriptedResponse::Ok(Gzip(std::string(80 * kMiB, '\0'))),
         [](const std::exception& error) { return dynamic_cast<const InflatedTooLarge*>(&error) != nullptr; }},
        {"33 MiB body", ScriptedResponse::Ok(std::string(33 * kMiB, 'x')), Fetch(FailureKind::BodyTooLarge)},
        {"endless chunked body", ScriptedResponse::Chunked(std::vector<std::string>(40, std::string(kMiB, 'x'))),
         Fetch(FailureKind::BodyTooLarge)},
    };

    const FetchLimits limits = MatrixLimits();
    for (const auto& [name, response, kind] : cases) {
        SCOPED_TRACE(name);
        // A fresh server for each case keeps one case's stalled connection away from the next.
        FixtureServer server;
        server.on("/page.html", response);
        const auto started = Clock::now();
        try {
            FetchPage(server.url("/page.html"), {}, limits);
            // ADD_FAILURE rather than FAIL keeps the time check below running when a fetch wrongly
            // succeeds.
            ADD_FAILURE() << "the fetch succeeded";
        } catch (const std::exception& error) {
            EXPECT_TRUE(kind(error)) << error.what();
            const std::string message = error.what();
            EXPECT_LE(message.size(), kLongestMessage);
            EXPECT_EQ(CleanOutsideText(message, kLongestMessage), message);  // nothing in it was unclean
            if (const auto* fetch = dynamic_cast<const FetchError*>(&error)) {
                // The status text is checked on its own as well, since it reaches callers apart
                // from what().
                EXPECT_EQ(CleanOutsideText(fetch->statusText()), fetch->statusText());
            }
        }
        // Allows one second of slack over the 1500 ms deadline.
        EXPECT_LT(Clock::now() - started, limits.overallTimeout + 1000ms);
    }
}

TEST(FetchFaultMatrix, HostileReasonIsCutAndCleaned)
{
    FixtureServer server;
    server.on("/page.html", ScriptedResponse::Raw("HTTP/1.1 503 \x1b[2JGone\tfor\x7Fnow " + std::string(300, 'z') +
                                                  "\r\nContent-Length: 0\r\n\r\n"));
    try {
        FetchBytes(server.url("/page.html"), {}, MatrixLimits());
        FAIL() << "the fetch succeeded";
    } catch (const FetchError& error) {
        EXPECT_EQ(error.statusCode(), 503);
        // Each control byte becomes '?', including the tab. The 17 characters of "?[2JGone?for?now
        // " plus 183 'z's make 200, followed by an ellipsis.
        const std::string expected = "?[2JGone?for?now " + std::string(200 - 17, 'z') + "…";
        EXPECT_EQ(error.statusText(), expected);
        // what() is "HTTP", the code and the cleaned text, separated by spaces.
        EXPECT_EQ(std::string(error.what()), "HTTP 503 " + expected);
    }
}

}  // namespace
}  // namespace quenlix::test
