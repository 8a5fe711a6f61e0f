// How many bytes a TCP connection has received so far, as the kernel counts them: every byte counts, also those
// the HTTP client holds back until a header line is complete.
#pragma once

#include <cstdint>
#include <optional>

namespace quenlix {

// Bytes received on the connected TCP socket so far; nullopt when the system cannot tell.
std::optional<std::uint64_t> TcpBytesReceived(int socket);

}  // namespace quenlix
