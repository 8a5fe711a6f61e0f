#include "site/ReceivedBytes.h"

#include <linux/tcp.h>  // the struct with tcpi_bytes_received; the C library's copy lacks it
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace quenlix {

std::optional<std::uint64_t> TcpBytesReceived(int socket)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
        return std::nullopt;
    }
    return info.tcpi_bytes_received;
}

}  // namespace quenlix
