// A TCP listener on 127.0.0.1 that takes connections and never says a word: a server that hangs. The test sees
// each connection it took, and whether the other end closed it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenlix::test {

class SilentServer {
public:
    SilentServer() : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no listening socket");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        for (const int fd : accepted_) {
            close(fd);
        }
        close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string root() const { return "ftp://127.0.0.1:" + std::to_string(port_); }

    // The next connection, or -1 when none came within limit.
    int accept(std::chrono::milliseconds limit)
    {
        pollfd waiting{fd_, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(limit.count())) != 1) {
            return -1;
        }
        const int fd = ::accept(fd_, nullptr, nullptr);
        if (fd >= 0) {
            accepted_.push_back(fd);
        }
        return fd;
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
    std::vector<int> accepted_;
};

// Whether the other end closed fd within limit.
inline bool ClosedByPeer(int fd, std::chrono::milliseconds limit)
{
    // Whatever the peer wrote before it closed (a request it stopped waiting on) is read and dropped.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) != 1) {
            return false;
        }
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return got == 0 || errno == ECONNRESET;
        }
    }
}

}  // namespace quenlix::test
