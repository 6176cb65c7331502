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

// poll's revents, 0 when the time ran out, -1 on failure (errno set).
int poll_for(int fd, short events, milliseconds timeout) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n;
    return p.revents;
  }
}

}  // namespace

NetworkSerialPort::NetworkSerialPort(std::string name, const NetworkAddress& address,
                                     const PortSettings& settings)
    : name_(std::move(name)),
      settings_(settings),
      telnet_(address.protocol == NetworkAddress::Protocol::Rfc2217),
      line_(static_cast<std::uint32_t>(settings.baud)) {
  fd_ = connect_tcp(address, name_);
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
    if (options_.com_port_refused()) fail(PortOperation::Negotiate, EPROTO);
    if (line_.refused()) fail(PortOperation::LineSettings, EINVAL);
    // Line settings only once the server has agreed to take them.
    if (options_.com_port_agreed() && !settings_sent) {
      send_all(line_.requests());
      settings_sent = true;
    }
    if (settings_sent && line_.acknowledged()) return;
    const int ready = poll_for(checked_fd(PortOperation::Negotiate), POLLIN, left_until(deadline));
    if (ready < 0) fail(PortOperation::Read, errno);
    if (ready == 0) break;
    receive(CHUNK);
    if (eof_) fail(PortOperation::Negotiate, ECONNRESET);
  }
  // A setting a server applies without a word (some do not answer for a
  // pseudo-terminal) is no reason to fail; a server that never agreed to
  // COM-PORT-OPTION is.
  if (!settings_sent) fail(PortOperation::Negotiate, EPROTO);
}

void NetworkSerialPort::close() {
  const int fd = fd_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

int NetworkSerialPort::checked_fd(PortOperation operation) const {
  const int fd = fd_.load();
  if (fd < 0) fail(operation, EBADF);
  return fd;
}

void NetworkSerialPort::fail(PortOperation operation, int err) const {
  throw SerialError(std::error_code(err, std::generic_category()), name_, {.operation = operation});
}

bool NetworkSerialPort::receive(std::size_t max) {
  std::array<std::uint8_t, CHUNK> buffer;  // filled by recv
  const ssize_t n = ::recv(checked_fd(PortOperation::Read), buffer.data(),
                           std::min(max, buffer.size()), MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
    fail(PortOperation::Read, errno);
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
  if (pending_.empty() && eof_) fail(PortOperation::Read, ECONNRESET);
  return pending_.size();
}

Bytes NetworkSerialPort::read(std::size_t max) {
  const int fd = checked_fd(PortOperation::Read);
  if (max == 0) return {};
  const auto deadline = steady_clock::now() + settings_.read_timeout;
  while (pending_.empty() && !eof_) {
    const int ready = poll_for(fd, POLLIN, left_until(deadline));
    if (ready < 0) fail(PortOperation::Read, errno);
    if (ready == 0) break;
    // No more raw bytes than asked for: what they decode to all goes out now.
    receive(max);
  }
  if (pending_.empty() && eof_) fail(PortOperation::Read, ECONNRESET);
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
  const int fd = checked_fd(PortOperation::Write);
  const auto deadline = steady_clock::now() + settings_.write_timeout;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail(PortOperation::Write, errno);
    const milliseconds left = left_until(deadline);
    if (left.count() <= 0 || poll_for(fd, POLLOUT, left) <= 0)
      fail(PortOperation::Write, ETIMEDOUT);
  }
}

}  // namespace quenvaro
