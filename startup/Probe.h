// The start-up connectivity probe: can a TCP connection to the probe address be made right now?
#pragma once

#include <chrono>
#include <string>

namespace quenlix {

// Connects to the host and port of an "http://host[:port]/..." address (port 80 when none is given) and
// closes the connection at once. Name lookup and connecting together take at most timeout.
// Any failure (bad address, lookup error, refusal, time-out) answers false.
bool ProbeConnection(const std::string& url, std::chrono::milliseconds timeout);

// The same, saying why no connection was made.
enum class ProbeOutcome { Connected, BadAddress, NoHost, TimedOut, Refused, Failed };
ProbeOutcome ProbeConnectionOutcome(const std::string& url, std::chrono::milliseconds timeout);

}  // namespace quenlix
