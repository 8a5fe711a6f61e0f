/*
 * Tests ProbeConnection, a yes-or-no reachability check, and ProbeConnectionOutcome, which names
 * why a check failed. A FixtureServer supplies an open loopback port. ClosedPort supplies one that
 * was just released, so a connect there is refused. The probe only opens a TCP connection, which
 * is why the fixture records no HTTP request.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "startup/Probe.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

constexpr std::chrono::milliseconds kProbeTimeout{3000};

// A loopback port that was just free: bound once, then released, so nothing listens on it.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);  // port 0: the system picks one
    socklen_t size = sizeof address;
    // getsockname reads back the port the kernel assigned. After close nothing listens there,
    // though another process could take it before the probe runs.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(ProbeTest, OpenLoopbackPortCounts)
{
    FixtureServer server;
    // Three forms are accepted: a URL with a path, the bare root, and a host name that has to be
    // resolved.
    EXPECT_TRUE(ProbeConnection(server.url("/"), kProbeTimeout));
    EXPECT_TRUE(ProbeConnection(server.root(), kProbeTimeout));
    EXPECT_TRUE(ProbeConnection("http://localhost:" + std::to_string(server.port()) + "/index.html", kProbeTimeout));
    EXPECT_TRUE(server.requests().empty());  // a connection attempt, not a request
}

TEST(ProbeTest, AnyFailureCountsAsNoConnection)
{
    const std::string closed = std::to_string(ClosedPort());
    // A refused connection and addresses the parser rejects (wrong scheme, empty host, port out of
    // range, non-numeric port) all give false; the bool form does not tell them apart.
    for (const std::string& url :
         {"http://127.0.0.1:" + closed + "/", std::string("ftp://127.0.0.1/"), std::string("http://"),
          std::string("http://127.0.0.1:99999/"), std::string("http://127.0.0.1:port/")}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(ProbeConnection(url, kProbeTimeout));
    }
}

// The offline notice names the reason: each failure gives its own outcome.
TEST(ProbeTest, AFailureSaysWhy)
{
    const std::string closed = std::to_string(ClosedPort());
    // Each row maps one cause to its outcome. A closed port gives Refused, a scheme or port the
    // parser rejects gives BadAddress, and a name under the reserved .invalid domain, which cannot
    // resolve, gives NoHost.
    const struct {
        std::string url;
        ProbeOutcome outcome;
    } cases[] = {
        {"http://127.0.0.1:" + closed + "/", ProbeOutcome::Refused},
        {"ftp://127.0.0.1/", ProbeOutcome::BadAddress},
        {"http://127.0.0.1:99999/", ProbeOutcome::BadAddress},
        {"http://no-such-host.invalid/", ProbeOutcome::NoHost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ProbeConnectionOutcome(c.url, kProbeTimeout), c.outcome);
    }
    FixtureServer server;
    EXPECT_EQ(ProbeConnectionOutcome(server.root(), kProbeTimeout), ProbeOutcome::Connected);
}

}  // namespace
}  // namespace quenlix::test
