/*
 * Runs a scripted HTTP server on a kernel-chosen loopback port for tests. An acceptor thread hands
 * each connection to a thread of its own, which reads one request head, records it, picks a
 * response (an exact target match, else the fallback handler, else a 404) and sends that
 * response's pieces in order, optionally pausing between them or holding the connection open
 * afterwards. The scripted map, the fallback, the recorded requests, the connection threads and
 * the stopped flag are shared under one mutex. Stopping writes a byte to a pipe that every wait
 * also polls, then joins the acceptor and every connection thread.
 */
#include "tests/support/FixtureServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace quenlix::test {

namespace {

// The size is checked before each read, so a head may grow to this limit plus one 4096-byte read;
// past that the connection is closed without a response.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

std::string HeaderLines(const std::vector<std::pair<std::string, std::string>>& headers)
{
    std::string lines;
    for (const auto& [name, value] : headers) {
        lines += name + ": " + value + "\r\n";
    }
    return lines;
}

// Reads errno when called, so it must be built before any close() that could overwrite errno, as
// the constructor does.
std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error("fixture server: " + what + ": " + std::strerror(errno));
}

// Accepted sockets never block in recv or send; all waiting goes through waitFor's poll, which is
// what lets a stop interrupt a connection.
void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Target of a request line "GET /path?query HTTP/1.1".
std::string RequestTarget(const std::string& request)
{
    // Example: "GET /a?b=1 HTTP/1.1\r\n..." yields "/a?b=1". The query stays part of the target,
    // so scripted keys must include it; with no second space the rest of the line is taken.
    const auto lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const auto first = line.find(' ');
    if (first == std::string::npos) {
        return {};
    }
    const auto second = line.find(' ', first + 1);
    return line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

}  // namespace

// Content-Type, when given, comes before the extra headers; an empty contentType leaves that
// header out.
ScriptedResponse ScriptedResponse::Ok(std::string body, std::string contentType,
                                      const std::vector<std::pair<std::string, std::string>>& extraHeaders)
{
    std::vector<std::pair<std::string, std::string>> headers;
    if (!contentType.empty()) {
        headers.emplace_back("Content-Type", std::move(contentType));
    }
    headers.insert(headers.end(), extraHeaders.begin(), extraHeaders.end());
    return Status(200, "OK", std::move(body), headers);
}

ScriptedResponse ScriptedResponse::Status(int code, const std::string& reason, std::string body,
                                          const std::vector<std::pair<std::string, std::string>>& extraHeaders)
{
    // The head and the body are separate pieces, so a pauseBetween falls between the headers and
    // the body.
    std::string head = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n";
    // 204 and 304 carry no body by definition, so they get no length either.
    if (code != 204 && code != 304) {
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    head += HeaderLines(extraHeaders) + "Connection: close\r\n\r\n";
    ScriptedResponse response;
    response.pieces.push_back(std::move(head));
    if (!body.empty()) {
        response.pieces.push_back(std::move(body));
    }
    return response;
}

// Each chunk becomes one piece framed as hex size, CRLF, data, CRLF; a 26-byte chunk starts with
// "1a\r\n". The closing "0\r\n\r\n" is its own piece too, so pauses fall between chunks.
ScriptedResponse ScriptedResponse::Chunked(const std::vector<std::string>& chunks, const std::string& contentType)
{
    ScriptedResponse response;
    response.pieces.push_back("HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                              "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    for (auto& chunk : chunks) {
        if (chunk.empty()) {
            continue;  // an empty chunk would end the body early
        }
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        response.pieces.push_back(size + chunk + "\r\n");
    }
    response.pieces.push_back("0\r\n\r\n");
    return response;
}

// The interim 100 response goes out as its own piece, ahead of the final response's head.
ScriptedResponse ScriptedResponse::AfterContinue(ScriptedResponse final)
{
    final.pieces.insert(final.pieces.begin(), "HTTP/1.1 100 Continue\r\n\r\n");
    return final;
}

// Only partialBody follows the promised length; serve then returns and the connection thread shuts
// down and closes the socket, leaving the body short.
ScriptedResponse ScriptedResponse::CloseMidBody(std::string partialBody, std::size_t promisedLength)
{
    ScriptedResponse response;
    response.pieces.push_back("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              std::to_string(promisedLength) + "\r\nConnection: close\r\n\r\n");
    if (!partialBody.empty()) {
        response.pieces.push_back(std::move(partialBody));
    }
    return response;
}

// For sentFirst "abc" the header promises 4099 bytes and only 3 are sent; stallAfter then keeps
// the socket open until the client or the server gives up.
ScriptedResponse ScriptedResponse::Stall(std::string sentFirst)
{
    ScriptedResponse response;
    response.stallAfter = true;
    if (sentFirst.rfind("HTTP/", 0) == 0) {
        // The caller wrote its own status line and headers.
        response.pieces.push_back(std::move(sentFirst));
        return response;
    }
    // Promise far more body than will ever come.
    response.pieces.push_back("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              std::to_string(sentFirst.size() + 4096) + "\r\nConnection: close\r\n\r\n");
    if (!sentFirst.empty()) {
        response.pieces.push_back(std::move(sentFirst));
    }
    return response;
}

// The bytes go out unchanged as a single piece, with no status line or headers added.
ScriptedResponse ScriptedResponse::Raw(std::string bytes)
{
    ScriptedResponse response;
    response.pieces.push_back(std::move(bytes));
    return response;
}

struct FixtureServer::Impl {
    int listenFd = -1;
    // Written once on stop and never drained: every poll that watches it wakes up for good.
    int stopPipe[2] = {-1, -1};
    // Zero until the constructor reads the port the kernel bound.
    std::uint16_t port = 0;

    // Guards scripted, fallback, received, connections and stopped; the fds and port are set
    // before the acceptor starts.
    mutable std::mutex mutex;
    std::map<std::string, ScriptedResponse> scripted;
    std::function<ScriptedResponse(const std::string&)> fallback;
    std::vector<std::string> received;
    std::vector<std::thread> connections;
    std::thread acceptor;
    bool stopped = false;

    // Waits until fd is ready for events or stop is requested; false on stop or timeout.
    bool waitFor(int fd, short events, int timeoutMs = -1) const
    {
        // A readable stop pipe wins even when fd is ready as well. The default timeout of -1 waits
        // without limit; a timeout makes poll return 0, which reads as false.
        pollfd fds[2] = {{fd, events, 0}, {stopPipe[0], POLLIN, 0}};
        for (;;) {
            const int ready = poll(fds, 2, timeoutMs);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0 || (fds[1].revents & POLLIN)) {
                return false;
            }
            return true;
        }
    }

    // The pipe is never drained, so once the byte is written this stays true.
    bool stopRequested() const
    {
        pollfd fd{stopPipe[0], POLLIN, 0};
        return poll(&fd, 1, 0) > 0;
    }

    void acceptLoop()
    {
        // A failed accept is skipped and the loop keeps waiting.
        while (waitFor(listenFd, POLLIN)) {
            const int fd = accept(listenFd, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            SetNonBlocking(fd);
            std::lock_guard lock(mutex);
            // stop sets the flag under this same lock, so no connection thread is added once
            // stopping has begun.
            if (stopped) {
                close(fd);
                return;
            }
            connections.emplace_back([this, fd] {
                serve(fd);
                // Shutting the write side sends the end of the stream, which the client needs to
                // see the end of a Connection: close body or a body cut short.
                shutdown(fd, SHUT_WR);
                close(fd);
            });
        }
    }

    // Reads up to and including the blank line; empty when the client went away first.
    std::string readRequest(int fd) const
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (request.size() > kMaxRequestBytes || !waitFor(fd, POLLIN)) {
                return {};
            }
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n == 0) {
                return {};
            }
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    continue;
                }
                return {};
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // Drops anything past the blank line, such as a request body, so only the head is returned
        // and recorded.
        request.resize(request.find("\r\n\r\n") + 4);
        return request;
    }

    bool sendAll(int fd, const std::string& bytes) const
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            if (!waitFor(fd, POLLOUT)) {
                return false;
            }
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE.
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    continue;
                }
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Silent until the client closes its side or the server stops.
    void waitForClientToLeave(int fd) const
    {
        char buffer[4096];
        while (waitFor(fd, POLLIN)) {
            // Whatever the client sends is discarded; only its close or an error ends the wait.
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                return;
            }
        }
    }

    // The scripted response is returned as a copy, so one target can be served any number of
    // times. The fallback is copied under the lock and called outside it, so a handler can call
    // on() or requests() without deadlocking on the mutex.
    ScriptedResponse responseFor(const std::string& target) const
    {
        std::function<ScriptedResponse(const std::string&)> handler;
        {
            std::lock_guard lock(mutex);
            if (auto it = scripted.find(target); it != scripted.end()) {
                return it->second;
            }
            handler = fallback;
        }
        if (handler) {
            return handler(target);
        }
        return ScriptedResponse::Status(404, "Not Found", "not scripted: " + target, {{"Content-Type", "text/plain"}});
    }

    void serve(int fd)
    {
        // A client that leaves before finishing its head is neither recorded nor answered.
        const std::string request = readRequest(fd);
        if (request.empty()) {
            return;
        }
        {
            std::lock_guard lock(mutex);
            // Recorded before the response is chosen, so requests() also lists requests whose
            // response failed to send.
            received.push_back(request);
        }
        const ScriptedResponse response = responseFor(RequestTarget(request));
        for (std::size_t i = 0; i < response.pieces.size(); ++i) {
            if (i > 0 && response.pauseBetween.count() > 0) {
                // A pause ends early when the server stops.
                waitFor(stopPipe[0], 0, static_cast<int>(response.pauseBetween.count()));
                if (stopRequested()) {
                    return;
                }
            }
            if (!sendAll(fd, response.pieces[i])) {
                return;
            }
        }
        if (response.stallAfter) {
            waitForClientToLeave(fd);
        }
    }
};

FixtureServer::FixtureServer() : impl_(std::make_unique<Impl>())
{
    // The pipe is created first so the acceptor's first wait can already watch it.
    if (pipe(impl_->stopPipe) != 0) {
        throw SystemError("pipe");
    }
    impl_->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl_->listenFd < 0) {
        throw SystemError("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads it back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(impl_->listenFd, 64) != 0 ||
        getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const auto error = SystemError("listen on 127.0.0.1");
        close(impl_->listenFd);
        close(impl_->stopPipe[0]);
        close(impl_->stopPipe[1]);
        throw error;
    }
    impl_->port = ntohs(address.sin_port);
    // The thread holds a raw Impl pointer; the destructor's stop joins it before impl_ is freed.
    impl_->acceptor = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
}

FixtureServer::~FixtureServer()
{
    stop();
    // The pipe is closed only after stop has joined every thread that polls it.
    close(impl_->stopPipe[0]);
    close(impl_->stopPipe[1]);
}

std::uint16_t FixtureServer::port() const
{
    return impl_->port;
}

std::string FixtureServer::root() const
{
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::string FixtureServer::url(const std::string& target) const
{
    return root() + target;
}

void FixtureServer::on(const std::string& target, ScriptedResponse response)
{
    std::lock_guard lock(impl_->mutex);
    impl_->scripted[target] = std::move(response);
}

void FixtureServer::onAny(std::function<ScriptedResponse(const std::string& target)> handler)
{
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(handler);
}

std::vector<std::string> FixtureServer::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::string FixtureServer::lastRequest() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->received.empty() ? std::string{} : impl_->received.back();
}

void FixtureServer::stop()
{
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(impl_->mutex);
        // A second call returns at once, so stop and the destructor can both run.
        if (impl_->stopped) {
            return;
        }
        impl_->stopped = true;
        const char byte = 1;
        // Written under the lock so the acceptor cannot start a new connection thread after this
        // point.
        [[maybe_unused]] const auto written = write(impl_->stopPipe[1], &byte, 1);
    }
    // The acceptor still polls listenFd, so it must end before that socket is closed.
    impl_->acceptor.join();
    // Refuse new connections from now on, so a client sees the server gone instead of waiting.
    close(impl_->listenFd);
    impl_->listenFd = -1;
    {
        std::lock_guard lock(impl_->mutex);
        // The threads are joined outside the lock because each one takes the mutex to record its
        // request and choose its response.
        connections.swap(impl_->connections);
    }
    for (auto& connection : connections) {
        connection.join();
    }
}

}  // namespace quenlix::test
