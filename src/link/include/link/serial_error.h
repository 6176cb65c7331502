// The one failure of the port layer, as facts: the code (an errno, or one of
// the link's own refusals), the port, and what a text for the operator
// needs (which operation failed, who holds a busy device, ...). The link
// words nothing for the operator; the session layer does (session/port_texts).
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "ports/device_holders.h"
#include "ports/tty_device.h"

namespace quenvaro {

// Refusals that come from the link's own checks rather than the system.
enum class LinkErrc {
  NotABoard = 1,  // a published port that is not a simulated board of this user
  BoardGone,      // a published board whose simulator ended, hung up or was replaced
  NotSerial,      // a terminal that is no serial line to a board (a session's, the console)
  DeviceChanged,  // the device behind the name changed between the check and the open
  HungUp,         // the port signalled a hang-up and a read gave no other reason
  PeerClosed,     // a network port's server closed the connection (a clean close, not a reset)
};
const std::error_category& link_category() noexcept;
std::error_code make_error_code(LinkErrc e) noexcept;

// What was being done when the port failed.
enum class PortOperation {
  Open,          // opening or checking a device, connecting to a server
  Read,          // reading, or finding a closed connection
  Write,         // writing
  Address,       // reading a network port's name (rfc2217://HOST:PORT)
  Connect,       // the TCP connect to host_port
  Negotiate,     // the RFC 2217 option negotiation
  LineSettings,  // the RFC 2217 server applied other line settings than asked
};

struct PortFailure {
  PortOperation operation = PortOperation::Open;
  std::optional<ports::DeviceRefusal> refusal{};  // LinkErrc::NotSerial, ENOTTY: why
  std::vector<ports::DeviceHolder> holders{};     // EBUSY: who has the device open
  std::string host_port{};                        // Connect: "127.0.0.1:4001" as named
  // A network server that closed during the open: what it said before, as
  // it came, at most MAX_PEER_TEXT bytes (ser2net: "Port's device already
  // in use\r\n", then EBUSY).
  std::string peer_text{};
};
inline constexpr std::size_t MAX_PEER_TEXT = 256;

class SerialError : public std::system_error {
 public:
  // what() is plain, for logs and programmers: "<port>: <operation> failed
  // (<the system's reason>)", the port shown through ports::printable_port_name.
  // The port is kept as given (its bytes open it).
  SerialError(std::error_code code, std::string port, PortFailure failure = {});
  // The same failure, told as `text` (the session layer's words for it).
  SerialError(const SerialError& fact, std::string text);

  const std::string& port() const noexcept { return port_; }
  const PortFailure& failure() const noexcept { return failure_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string port_;
  PortFailure failure_;
  std::string text_;
};

// The system's reason for `code` in brackets, " (No such file or
// directory)": an errno's text or another library's (the resolver's); empty
// for the link's own refusals, whose code says it all.
std::string system_reason(const std::error_code& code);

}  // namespace quenvaro

template <>
struct std::is_error_code_enum<quenvaro::LinkErrc> : std::true_type {};
