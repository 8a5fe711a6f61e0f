// A one-thread HTTP server on 127.0.0.1 for the benchmarks. It answers every request with the same bytes, one
// connection at a time, so thousands of fetches leave no threads or records behind.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace quenlix::bench {

inline std::string HttpOk(std::string_view body, std::string_view contentType = "text/html")
{
    // Content-Length and Connection: close tell the client where the body ends and that the
    // connection will not be reused. For example, a 5-byte body gives "Content-Length: 5".
    return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(contentType) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// A listening socket on an ephemeral loopback port.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;

    Listener()
    {
        // SOCK_CLOEXEC keeps the socket from being inherited by programs started with exec.
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port is left at zero, so bind takes a free ephemeral port, and getsockname then
        // reads back which one.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // A backlog of 16 lets connections queue while the single thread answers one at a time.
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port) + target; }
};

// Reads one request head from a fresh connection, writes response and closes. Every wait is bounded.
inline void AnswerOne(int connection, const std::string& response)
{
    // Five-second receive and send timeouts bound every recv and send, so a silent client cannot
    // hold the server thread forever.
    timeval limit{5, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string request;
    char buffer[4096];
    // Reading stops at the blank line that ends the head or at 64 KiB; any request body is
    // ignored. If the peer closes or a receive times out, the connection is dropped without an
    // answer.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) {
            close(connection);
            return;
        }
        request.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t sent = 0; sent < response.size();) {
        // Looping over partial sends delivers the whole response. MSG_NOSIGNAL turns a vanished
        // client into an error return instead of SIGPIPE.
        const ssize_t n = send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    // Shutting down the write side sends FIN, so the client sees the end of the response before
    // the close.
    shutdown(connection, SHUT_WR);
    close(connection);
}

// Answers until stopped, on a thread of its own.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string response) : response_(std::move(response))
    {
        // A byte written to this pipe is the stop signal the server thread polls for.
        if (pipe(stop_) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        thread_ = std::thread([this] {
            pollfd fds[2] = {{listener_.fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            // Poll has no timeout. The loop ends when poll fails or when the stop pipe's read end
            // becomes readable.
            while (poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN)) {
                const int connection = accept(listener_.fd, nullptr, nullptr);
                if (connection >= 0) {
                    AnswerOne(connection, response_);
                }
            }
        });
    }
    ~LoopbackServer()
    {
        const char byte = 0;
        (void)!write(stop_[1], &byte, 1);
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& target) const { return listener_.url(target); }

private:
    // Members are built in declaration order, so the listener exists before the constructor body
    // starts the thread, and the destructor joins the thread before the listener closes its
    // socket.
    Listener listener_;
    std::string response_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace quenlix::bench
