// A loopback HTTP server for tests: it answers with exactly the bytes a test scripts and records the exact
// bytes of every request it receives.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "site/GzipBody.h"

namespace quenlix::test {

// What the server writes back on one connection, piece by piece.
struct ScriptedResponse {
    std::vector<std::string> pieces;            // raw bytes written in order (status line and headers included)
    std::chrono::milliseconds pauseBetween{0};  // wait between two pieces
    bool stallAfter = false;                    // after the last piece keep the connection open, silent,
                                                // until the client goes or the server stops
    // Helpers for the common shapes. Each adds Content-Length unless the shape says otherwise.
    static ScriptedResponse Ok(std::string body, std::string contentType = "text/html",
                               const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});
    static ScriptedResponse Status(int code, const std::string& reason, std::string body = {},
                                   const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});
    // Transfer-Encoding: chunked, one chunk per element.
    static ScriptedResponse Chunked(const std::vector<std::string>& chunks,
                                    const std::string& contentType = "text/html");
    // A "100 Continue" interim response, then the final one.
    static ScriptedResponse AfterContinue(ScriptedResponse final);
    // Headers that promise more body than is sent, then the connection closes.
    static ScriptedResponse CloseMidBody(std::string partialBody, std::size_t promisedLength);
    // Headers (and optionally part of a body) sent, then silence.
    static ScriptedResponse Stall(std::string sentFirst = {});
    // Any exact bytes.
    static ScriptedResponse Raw(std::string bytes);
};

class FixtureServer {
public:
    FixtureServer();  // listens on 127.0.0.1 on an ephemeral port and serves at once
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    std::uint16_t port() const;
    std::string root() const;                          // "http://127.0.0.1:PORT"
    std::string url(const std::string& target) const;  // root() + target

    // Answer a request whose target (path and query, as sent) equals target. Unscripted targets get 404.
    void on(const std::string& target, ScriptedResponse response);
    // Answer by a function of the request target; consulted when no exact target matches.
    void onAny(std::function<ScriptedResponse(const std::string& target)> handler);

    // Exact bytes of each request received (up to and including the blank line), in arrival order.
    std::vector<std::string> requests() const;
    std::string lastRequest() const;  // empty when none arrived

    // Close every open connection and stop serving (the destructor does this too).
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A gzip member of the given bytes (real zlib), for pages the site sends compressed.
inline std::string Gzip(const std::string& bytes)
{
    return GzipBody(bytes);
}

}  // namespace quenlix::test
