#include "link/network_serial_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string_view>

#include "link/response_tracker.h"
#include "link/tcp_connect.h"

namespace quenvaro {

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The server's answers to the options and the line settings, all of them.
constexpr auto NEGOTIATION_TIMEOUT = 1000ms;
// A raw server says no by writing its reason and closing (ser2net: "Port
// already in use"), one round trip after the connect, which is what the
// connect itself took: waited for twice that, within these bounds, before
// the port counts as open. A telnet server's refusal comes in the
// negotiation, which is waited for anyway.
constexpr milliseconds REFUSAL_WAIT_MIN = 50ms;
constexpr milliseconds REFUSAL_WAIT_MAX = 1000ms;
// What one receive takes at most; bytes_waiting() stops taking more once
// MAX_PENDING bytes are waiting, so a flood cannot keep it reading forever.
constexpr std::size_t CHUNK = 4096;

milliseconds left_until(steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
  return left.count() > 0 ? left : 0ms;
}

// ser2net's words for a device another client has: "Port already in use",
// "Port's device already in use".
constexpr std::string_view IN_USE = "in use";

bool says_in_use(std::string_view text) {
  return std::search(text.begin(), text.end(), IN_USE.begin(), IN_USE.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }) != text.end();
}

}  // namespace

NetworkSerialPort::NetworkSerialPort(std::string name, const NetworkAddress& address,
                                     const PortSettings& settings)
    : fd_(std::move(name)),
      settings_(settings),
      telnet_(address.protocol == NetworkAddress::Protocol::Rfc2217),
      line_(static_cast<std::uint32_t>(settings.baud)) {
  const auto started = steady_clock::now();
  fd_.hold(connect_tcp(address, fd_.port(), settings_.cancel_fd));
  const auto round_trip = std::chrono::duration_cast<milliseconds>(steady_clock::now() - started);
  try {
    if (telnet_) {
      negotiate();
    } else {
      const auto deadline =
          steady_clock::now() + std::clamp(2 * round_trip, REFUSAL_WAIT_MIN, REFUSAL_WAIT_MAX);
      while (receive_opening(deadline)) {
      }
    }
  } catch (const SerialError& e) {
    std::optional<SerialError> refusal = refusal_behind(e);
    close();
    if (refusal) throw *refusal;
    throw;
  }
}

NetworkSerialPort::~NetworkSerialPort() { close(); }

void NetworkSerialPort::negotiate() {
  const auto deadline = steady_clock::now() + NEGOTIATION_TIMEOUT;
  send_all(options_.requests());
  bool settings_sent = false;
  for (;;) {
    if (options_.com_port_refused()) fd_.fail(PortOperation::Negotiate, EPROTO);
    if (line_.refused()) fd_.fail(PortOperation::LineSettings, EINVAL);
    // Line settings only once the server has agreed to take them.
    if (options_.com_port_agreed() && !settings_sent) {
      send_all(line_.requests());
      settings_sent = true;
    }
    if (settings_sent && line_.acknowledged()) return;
    if (!receive_opening(deadline)) break;
  }
  // A setting a server applies without a word (some do not answer for a
  // pseudo-terminal) is no reason to fail; a server that never agreed to
  // COM-PORT-OPTION is.
  if (!settings_sent) fd_.fail(PortOperation::Negotiate, EPROTO);
}

bool NetworkSerialPort::receive_opening(steady_clock::time_point deadline) {
  // A flood would keep the socket readable past any deadline.
  if (steady_clock::now() >= deadline) return false;
  const int ready =
      poll_for(fd_.checked(PortOperation::Open), POLLIN, left_until(deadline), settings_.cancel_fd);
  if (ready < 0) fd_.fail(PortOperation::Open, errno);
  if (ready == 0) return false;
  receive(CHUNK);
  // What comes before the line is set is no answer to anything of ours:
  // kept within the data path's bound, the rest dropped.
  if (pending_.size() > MAX_PENDING) pending_.resize(MAX_PENDING);
  if (eof_) closed_by_peer(PortOperation::Open);
  return true;
}

std::optional<SerialError> NetworkSerialPort::refusal_behind(const SerialError& e) {
  const std::error_code code = e.code();
  const bool broken = code == std::errc::broken_pipe;
  if (code != LinkErrc::PeerClosed && code != std::errc::connection_reset && !broken) {
    return std::nullopt;
  }
  // What it said before it closed is still there to read, ahead of the
  // close or the reset.
  try {
    while (!eof_ && pending_.size() < MAX_PENDING && receive(CHUNK)) {
    }
  } catch (const SerialError&) {  // the reset, once the words are read
  }
  if (pending_.empty()) return std::nullopt;
  std::string said(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                            pending_.size(), MAX_PEER_TEXT)));
  // A write that found it gone (EPIPE) was still the server's close.
  const std::error_code told = says_in_use(said) ? std::error_code(EBUSY, std::generic_category())
                               : broken          ? make_error_code(LinkErrc::PeerClosed)
                                                 : code;
  return SerialError(told, fd_.port(),
                     {.operation = PortOperation::Open, .peer_text = std::move(said)});
}

void NetworkSerialPort::closed_by_peer(PortOperation operation) const {
  throw SerialError(LinkErrc::PeerClosed, fd_.port(), {.operation = operation});
}

milliseconds NetworkSerialPort::frame_rest() const { return ResponseTracker::RESPONSE_TIMEOUT; }

void NetworkSerialPort::close() {
  const int fd = fd_.release();
  if (fd >= 0) ::close(fd);
}

bool NetworkSerialPort::receive(std::size_t max) {
  std::array<std::uint8_t, CHUNK> buffer;  // filled by recv
  const ssize_t n = ::recv(fd_.checked(PortOperation::Read), buffer.data(),
                           std::min(max, buffer.size()), MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
    fd_.fail(PortOperation::Read, errno);
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  take(ByteView(buffer.data(), static_cast<std::size_t>(n)));
  return true;
}

void NetworkSerialPort::take(ByteView raw) {
  if (!telnet_) {
    pending_.insert(pending_.end(), raw.begin(), raw.end());
    return;
  }
  telnet::Decoded decoded = codec_.decode(raw);
  pending_.insert(pending_.end(), decoded.data.begin(), decoded.data.end());
  // Line and modem state notifications and the like need nothing from us.
  for (const telnet::Command& command : decoded.commands) {
    const Bytes answer = options_.answer(command);
    if (!answer.empty()) send_all(answer);
    line_.take(command);
  }
}

std::size_t NetworkSerialPort::bytes_waiting() {
  while (!eof_ && pending_.size() < MAX_PENDING && receive(MAX_PENDING - pending_.size())) {
  }
  // The peer closed: a hang-up, once what it sent before has been read.
  if (pending_.empty() && eof_) closed_by_peer(PortOperation::Read);
  return pending_.size();
}

Bytes NetworkSerialPort::read(std::size_t max) {
  const int fd = fd_.checked(PortOperation::Read);
  if (max == 0) return {};
  const auto deadline = steady_clock::now() + settings_.read_timeout;
  while (pending_.empty() && !eof_) {
    const int ready = poll_for(fd, POLLIN, left_until(deadline));
    if (ready < 0) fd_.fail(PortOperation::Read, errno);
    if (ready == 0) break;
    // No more raw bytes than asked for: what they decode to all goes out now.
    receive(max);
  }
  if (pending_.empty() && eof_) closed_by_peer(PortOperation::Read);
  const auto count = static_cast<std::ptrdiff_t>(std::min(max, pending_.size()));
  Bytes out(pending_.begin(), pending_.begin() + count);
  pending_.erase(pending_.begin(), pending_.begin() + count);
  return out;
}

void NetworkSerialPort::write(ByteView bytes) {
  if (!telnet_) {
    send_all(bytes);
    return;
  }
  send_all(telnet::encode_data(bytes));
}

void NetworkSerialPort::send_all(ByteView bytes) {
  fd_.write_all(bytes, settings_.write_timeout,
                [](int fd, const std::uint8_t* data, std::size_t size) {
                  return ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
                });
}

}  // namespace quenvaro
