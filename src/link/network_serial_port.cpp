#include "link/network_serial_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "link/tcp_connect.h"

namespace quenvaro {

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The server's answers to the options and the line settings, all of them.
constexpr auto NEGOTIATION_TIMEOUT = 1000ms;
// What one receive takes at most; bytes_waiting() stops taking more once
// this much data is waiting, so a flood cannot keep it reading forever.
constexpr std::size_t CHUNK = 4096;
constexpr std::size_t MAX_PENDING = 16 * CHUNK;

milliseconds left_until(steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
  return left.count() > 0 ? left : 0ms;
}

}  // namespace

NetworkSerialPort::NetworkSerialPort(std::string name, const NetworkAddress& address,
                                     const PortSettings& settings)
    : fd_(std::move(name)),
      settings_(settings),
      telnet_(address.protocol == NetworkAddress::Protocol::Rfc2217),
      line_(static_cast<std::uint32_t>(settings.baud)) {
  fd_.hold(connect_tcp(address, fd_.port()));
  if (!telnet_) return;
  try {
    negotiate();
  } catch (...) {
    close();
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
    const int ready = poll_for(fd_.checked(PortOperation::Negotiate), POLLIN, left_until(deadline));
    if (ready < 0) fd_.fail(PortOperation::Read, errno);
    if (ready == 0) break;
    receive(CHUNK);
    if (eof_) fd_.fail(PortOperation::Negotiate, ECONNRESET);
  }
  // A setting a server applies without a word (some do not answer for a
  // pseudo-terminal) is no reason to fail; a server that never agreed to
  // COM-PORT-OPTION is.
  if (!settings_sent) fd_.fail(PortOperation::Negotiate, EPROTO);
}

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
  while (!eof_ && pending_.size() < MAX_PENDING && receive(CHUNK)) {
  }
  // The peer closed: a hang-up, once what it sent before has been read.
  if (pending_.empty() && eof_) fd_.fail(PortOperation::Read, ECONNRESET);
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
  if (pending_.empty() && eof_) fd_.fail(PortOperation::Read, ECONNRESET);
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
