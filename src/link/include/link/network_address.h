// Port names that lead to a serial port on another machine, served by
// ser2net (or any RFC 2217 or raw TCP server):
//   rfc2217://HOST:PORT   telnet with RFC 2217 line control
//   socket://HOST:PORT    raw TCP, bytes as they are
// HOST is a name, an IPv4 address or an IPv6 address in brackets; PORT is 1
// to 65535; the scheme is case-insensitive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvaro {

struct NetworkAddress {
  enum class Protocol { Raw, Rfc2217 };
  Protocol protocol{};
  std::string host;       // without brackets
  std::string port;       // the service, digits, 1 to 65535
  std::string host_port;  // as the name gave them: "127.0.0.1:4001", "[::1]:4001"
};

// Whether `name` asks for a network port (starts with one of the schemes),
// well formed or not.
bool is_network_port_name(std::string_view name);

// The address in `name`, or nothing when it is not a well-formed network
// port name.
std::optional<NetworkAddress> parse_network_address(std::string_view name);

}  // namespace quenvaro
