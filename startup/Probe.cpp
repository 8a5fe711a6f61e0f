/*
 * Answers whether a TCP connection to an http address's host and port can be opened before a
 * deadline, and why not when it cannot. ParseUrl reads the address. Resolve turns the name into
 * addresses, directly for a numeric address and on a detached thread otherwise. ConnectBefore
 * tries each address in turn with a non-blocking connect and poll. One deadline, fixed at the
 * start, bounds all three steps, so later addresses only get the time that is left. Each socket is
 * closed as soon as its outcome is known.
 */
#include "startup/Probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "site/Url.h"

namespace quenlix {

namespace {

using Clock = std::chrono::steady_clock;

struct HostPort {
    std::string host;
    std::string port;
};

// "http://host[:port][/...]": the host and port to connect to, port 80 when none is named.
std::optional<HostPort> ParseProbeUrl(const std::string& url)
{
    const std::optional<UrlParts> parts = ParseUrl(url);
    if (!parts || parts->scheme != "http") {
        return std::nullopt;
    }
    return HostPort{parts->host, std::to_string(parts->effectivePort)};
}

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// getaddrinfo cannot be given a time limit, so a name is looked up on a helper thread that is left behind
// when the deadline passes; it owns everything it touches.
AddrInfoList Resolve(const HostPort& target, Clock::time_point deadline, bool& timedOut)
{
    addrinfo numericHints{};
    numericHints.ai_family = AF_UNSPEC;
    numericHints.ai_socktype = SOCK_STREAM;
    numericHints.ai_flags = AI_NUMERICHOST;
    addrinfo* numeric = nullptr;
    // AI_NUMERICHOST makes this call fail at once for a name instead of looking it up.
    if (getaddrinfo(target.host.c_str(), target.port.c_str(), &numericHints, &numeric) == 0) {
        return AddrInfoList(numeric);  // an address needs no lookup and no helper thread
    }

    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        AddrInfoList result;
    };
    // Shared by the waiting caller and the helper, and captured by value together with target. A
    // helper that outlives a timed-out call therefore still writes into live state, and the last
    // owner frees the address list.
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, target] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        AddrInfoList owned;
        if (getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &list) == 0) {
            owned.reset(list);
        }
        std::lock_guard lock(lookup->mutex);
        lookup->result = std::move(owned);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    // A lookup that finished but failed leaves result empty with timedOut still false, which the
    // caller reports as NoHost.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        timedOut = true;
        return nullptr;
    }
    return std::move(lookup->result);
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

ProbeOutcome ConnectBefore(const addrinfo& address, Clock::time_point deadline)
{
    // Non-blocking, so connect returns at once and the wait is bounded by poll. The Socket closes
    // the descriptor on every return, including right after a successful connect.
    Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
    if (socket.fd() < 0) {
        return ProbeOutcome::Failed;
    }
    if (connect(socket.fd(), address.ai_addr, address.ai_addrlen) == 0) {
        return ProbeOutcome::Connected;
    }
    if (errno != EINPROGRESS) {
        return errno == ECONNREFUSED ? ProbeOutcome::Refused : ProbeOutcome::Failed;
    }
    for (;;) {
        // Rounded up, so 0.4 ms left becomes a 1 ms poll rather than a zero wait that would report
        // a time-out early. It is recomputed after each EINTR.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return ProbeOutcome::TimedOut;
        }
        pollfd waiting{socket.fd(), POLLOUT, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return ProbeOutcome::TimedOut;
        }
        if (ready < 0) {
            return ProbeOutcome::Failed;
        }
        int error = 0;
        socklen_t size = sizeof error;
        // Writability only says the attempt has ended; SO_ERROR holds whether it succeeded.
        if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
            return ProbeOutcome::Failed;
        }
        return error == 0              ? ProbeOutcome::Connected
               : error == ECONNREFUSED ? ProbeOutcome::Refused
               : error == ETIMEDOUT    ? ProbeOutcome::TimedOut
                                       : ProbeOutcome::Failed;
    }
}

}  // namespace

bool ProbeConnection(const std::string& url, std::chrono::milliseconds timeout)
{
    return ProbeConnectionOutcome(url, timeout) == ProbeOutcome::Connected;
}

ProbeOutcome ProbeConnectionOutcome(const std::string& url, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    try {
        const std::optional<HostPort> target = ParseProbeUrl(url);
        if (!target) {
            return ProbeOutcome::BadAddress;
        }
        bool timedOut = false;
        const AddrInfoList addresses = Resolve(*target, deadline, timedOut);
        if (!addresses) {
            return timedOut ? ProbeOutcome::TimedOut : ProbeOutcome::NoHost;
        }
        // The last address's answer says why when none connects.
        ProbeOutcome outcome = ProbeOutcome::Failed;
        for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
            outcome = ConnectBefore(*address, deadline);
            if (outcome == ProbeOutcome::Connected) {
                return outcome;
            }
        }
        return outcome;
    } catch (const std::exception&) {
        return ProbeOutcome::Failed;  // e.g. no thread could be started: the probe counts that as no connection
    }
}

}  // namespace quenlix
