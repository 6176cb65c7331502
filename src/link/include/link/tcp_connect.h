// A TCP connection to a serial port's server, made so that it ends: the
// connect is bounded, and an idle connection whose peer vanished is noticed
// within seconds (TCP keepalive and a user timeout), not hours.
#pragma once

#include <chrono>
#include <string>

#include "link/network_address.h"

namespace quenvaro {

inline constexpr std::chrono::milliseconds CONNECT_TIMEOUT{3000};

// Resolves the address (getaddrinfo), tries each result until one connects,
// `timeout` has passed in all or `cancel_fd` (unless -1) turns readable
// (then ECANCELED), and returns the connected socket:
// non-blocking, close-on-exec, TCP_NODELAY, keepalive after 3 s idle, probed
// each second, given up after 3 probes or 6 s of unacknowledged data.
// Blocks the calling thread for at most `timeout` (plus the resolver's own
// time for a name). Throws SerialError naming `port_name`, with
// PortOperation::Connect and the address's host_port; the code is the
// errno or the resolver's.
int connect_tcp(const NetworkAddress& address, const std::string& port_name, int cancel_fd = -1,
                std::chrono::milliseconds timeout = CONNECT_TIMEOUT);

}  // namespace quenvaro
